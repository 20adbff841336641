/*
 * Draws the house ads, a banner, an interstitial and a rewarded video, as widgets on the service
 * overlay. Each placement has a slot holding what should be on screen (shown, creative, action)
 * apart from the view that draws it. Show calls empty the slot, fill it and build the view; when a
 * scene load has taken the view away, Rebuild makes it again from the slot. Public calls pass
 * through OnMain, so slots and widgets are touched on the main thread. Buttons only run the slot's
 * action; taking the ad down is left to the Hide calls or the next Show.
 */
#include "services/ui/UiAdPresenter.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Threads.h"
#include "engine/ui/UiFactory.h"
#include "services/ui/ServiceOverlay.h"

namespace Skyhop::HouseAds {

namespace {

using engine::Color;
using engine::SceneObject;
using engine::TextAnchor;
using engine::Vector2;
namespace ui = engine::ui;

// Runs at each build of a view, so a creative with an unreadable background logs its warning again
// after a scene change.
Color CreativeColor(const HouseCreative& creative) {
    if (auto c = ServiceOverlay::ParseHexColor(creative.Background)) return *c;
    engine::Log::Warning("House ad " + creative.Id + ": background '" + creative.Background +
                         "' is not #RRGGBB; drawn in the theme's colour");
    return engine::Theme::Get().colors.background;
}

// The small "Ad" tag every placement carries, so nobody takes an ad for the game's own screen.
void Badge(SceneObject* parent, const std::string& text, Vector2 anchor, Vector2 position, Vector2 size,
           int fontSize) {
    const engine::Theme& theme = engine::Theme::Get();
    engine::Image* badge = ui::CreateSpriteImage(parent, "Badge", theme.roundSprite, true);
    badge->color = theme.colors.accent;
    // Lets a press on the tag through to what lies under it, so tapping the tag on a banner still
    // counts as tapping the banner.
    badge->raycastTarget = false;
    badge->rectTransform()->Place(anchor, position, size);
    engine::Text* t = ui::CreateText(badge->sceneObject(), "Text", text, fontSize, TextAnchor::MiddleCenter,
                                     theme.colors.textDark);
    t->rectTransform()->StretchWithMargins(6, 2, 6, 2);
    t->SetHorizontalOverflow(engine::HorizontalWrapMode::Overflow);
    t->SetBestFit(true, 10, fontSize);
}

// Keeps the strip at the smart-banner height for the canvas it sits in, as screens turn and resize.
class BannerStrip : public engine::Behaviour {
public:
    // Sets the height anew each frame, so a turned or resized screen needs no event. Only the
    // height is touched; the width stays as BuildBanner chose it.
    void LateUpdate() override {
        engine::RectTransform* rt = sceneObject()->GetComponent<engine::RectTransform>();
        SceneObject* parent = sceneObject()->parent();
        engine::RectTransform* prt = parent ? parent->GetComponent<engine::RectTransform>() : nullptr;
        // Until the parent has been laid out its height means nothing, so the strip keeps the
        // height it was built with.
        if (!rt || !prt || !prt->laidOut()) return;
        rt->sizeDelta.y = float(SmartBannerHeight(int(std::lround(prt->rect().height))));
    }
};

}  // namespace

// The presenter has to be owned by a shared_ptr from the start: OnMain and the button listeners
// rely on weak_from_this, which yields an empty pointer for an object without such an owner.
std::shared_ptr<UiAdPresenter> UiAdPresenter::Create(Texts texts) {
    std::shared_ptr<UiAdPresenter> p(new UiAdPresenter(std::move(texts)));
    std::weak_ptr<UiAdPresenter> weak = p;
    // The scenes' event outlives any one presenter; a dead presenter's handler does nothing.
    engine::SceneManager::sceneLoaded().Subscribe([weak](engine::Scene&) {
        if (auto self = weak.lock()) self->Rebuild();
    });
    return p;
}

// On the main thread f runs at once, so its effect is visible when the call returns; from another
// thread it is queued and the caller goes on. Queued work holds a weak pointer, so it is skipped
// if the presenter is gone by then. Because f may run late, the public methods capture their
// arguments by value.
void UiAdPresenter::OnMain(std::function<void(UiAdPresenter&)> f) {
    if (engine::MainThreadQueue::IsMainThread()) {
        f(*this);
        return;
    }
    std::weak_ptr<UiAdPresenter> weak = weak_from_this();
    engine::MainThreadQueue::Instance().Post([weak, f = std::move(f)] {
        if (auto self = weak.lock()) f(*self);
    });
}

void UiAdPresenter::ShowBanner(const HouseCreative& creative, BannerLayout layout,
                               std::function<void()> tapped) {
    OnMain([creative, layout, tapped = std::move(tapped)](UiAdPresenter& p) {
        // Clearing the slot first removes the old view, so two banners never stand on top of each
        // other. The slot is then filled before BuildBanner, which reads the creative and the
        // layout from it.
        p.Drop(p.mBanner);
        p.mBanner.shown = true;
        p.mBanner.creative = creative;
        p.mBanner.action = tapped;
        p.mBannerLayout = layout;
        p.BuildBanner();
    });
}

void UiAdPresenter::HideBanner() {
    OnMain([](UiAdPresenter& p) { p.Drop(p.mBanner); });
}

void UiAdPresenter::ShowInterstitial(const HouseCreative& creative, std::function<void()> close) {
    OnMain([creative, close = std::move(close)](UiAdPresenter& p) {
        p.Drop(p.mInterstitial);
        p.mInterstitial.shown = true;
        p.mInterstitial.creative = creative;
        p.mInterstitial.action = close;
        p.BuildInterstitial();
    });
}

void UiAdPresenter::HideInterstitial() {
    OnMain([](UiAdPresenter& p) { p.Drop(p.mInterstitial); });
}

void UiAdPresenter::ShowVideo(const HouseCreative& creative, float seconds, std::function<void()> skip) {
    OnMain([creative, seconds, skip = std::move(skip)](UiAdPresenter& p) {
        p.Drop(p.mVideo);
        p.mVideo.shown = true;
        p.mVideo.creative = creative;
        p.mVideo.action = skip;
        // A negative length becomes 0, which also keeps the bounds of the clamp in UpdateVideo in
        // order.
        p.mVideoSeconds = std::max(0.0f, seconds);
        p.mVideoLeft = p.mVideoSeconds;
        p.BuildVideo();
    });
}

void UiAdPresenter::UpdateVideo(float secondsLeft) {
    OnMain([secondsLeft](UiAdPresenter& p) {
        // An update that arrives after HideVideo, for instance one queued from another thread, is
        // dropped.
        if (!p.mVideo.shown) return;
        // Stored even when there is no view at the moment, so a video rebuilt in the next scene
        // continues from the current count and not from the full length.
        p.mVideoLeft = std::clamp(secondsLeft, 0.0f, p.mVideoSeconds);
        p.ApplyCountdown();
    });
}

void UiAdPresenter::HideVideo() {
    OnMain([](UiAdPresenter& p) { p.Drop(p.mVideo); });
}

// Builds only what should be shown and has no view. A slot whose view still exists is left alone,
// so a scene load that did not remove it adds no second copy.
void UiAdPresenter::Rebuild() {
    if (mBanner.shown && !mBanner.view) BuildBanner();
    if (mInterstitial.shown && !mInterstitial.view) BuildInterstitial();
    if (mVideo.shown && !mVideo.view) BuildVideo();
}

// Empties a slot whether or not it has a view. Clearing shown is what stops Rebuild from bringing
// the ad back, and clearing action releases whatever the callback captured.
void UiAdPresenter::Drop(Slot& slot) {
    if (SceneObject* view = slot.view.get()) engine::Object::Destroy(view);
    slot.view = nullptr;
    slot.shown = false;
    slot.action = nullptr;
}

std::string UiAdPresenter::countdownText() const {
    // The text widget goes with the video's view, so without one the answer is an empty string.
    return mCountdownText ? mCountdownText->text() : std::string();
}

void UiAdPresenter::BuildBanner() {
    SceneObject* layer = ServiceOverlay::GetLayer(ServiceOverlay::Layer::Banner);
    if (!layer) return;  // no scene yet: the next scene load builds it
    const engine::Theme& theme = engine::Theme::Get();
    const HouseCreative& c = mBanner.creative;

    engine::Image* strip = ui::CreateImage(layer, "AdBanner", CreativeColor(c));
    engine::RectTransform* rt = strip->rectTransform();
    // One number sets both anchor and pivot: 1 hangs the strip from the top edge, 0 stands it on
    // the bottom edge, so it lies inside the screen either way.
    const float y = mBannerLayout.top ? 1.0f : 0.0f;
    rt->SetAnchors({0, y}, {1, y});
    rt->pivot = {0.5f, y};
    rt->anchoredPosition = {0, 0};
    // With anchors at both sides a width of 0 means the parent's full width. The 50 is a starting
    // height until BannerStrip sets the real one.
    rt->sizeDelta = {0, 50};
    if (!mBannerLayout.fullWidth) {
        // Here the anchors meet in the middle, so 640 is the actual width of a centred strip.
        rt->SetAnchors({0.5f, y}, {0.5f, y});
        rt->sizeDelta = {640, 50};
    }
    strip->sceneObject()->AddComponent<BannerStrip>();
    auto* button = strip->sceneObject()->AddComponent<engine::Button>();
    button->targetGraphic = strip;
    std::weak_ptr<UiAdPresenter> weak = weak_from_this();
    // The listener holds a weak pointer, so a button left in a scene does not keep the presenter
    // alive, and the shown test ignores a tap on a banner already dropped.
    button->onClick.AddListener([weak] {
        auto self = weak.lock();
        if (!self || !self->mBanner.shown) return;
        auto tapped = self->mBanner.action;  // the tap may hide the banner and drop its own callback
        if (tapped) tapped();
    });

    Badge(strip->sceneObject(), mTexts.adBadge, {0, 0.5f}, {10, 0}, {54, 30}, theme.fontSizes.small);
    engine::Text* title = ui::CreateText(strip->sceneObject(), "Title", c.Title, theme.fontSizes.body,
                                         TextAnchor::MiddleLeft, theme.colors.text);
    title->rectTransform()->SetAnchors({0, 0}, {0.42f, 1});
    title->rectTransform()->SetOffsetMin({76, 4});
    title->rectTransform()->SetOffsetMax({-8, -4});
    title->SetHorizontalOverflow(engine::HorizontalWrapMode::Overflow);
    title->SetBestFit(true, 12, theme.fontSizes.body);
    engine::Text* text = ui::CreateText(strip->sceneObject(), "Text", c.Text, theme.fontSizes.small,
                                        TextAnchor::MiddleLeft, theme.colors.text);
    text->rectTransform()->SetAnchors({0.42f, 0}, {1, 1});
    text->rectTransform()->SetOffsetMin({8, 4});
    text->rectTransform()->SetOffsetMax({-16, -4});
    text->SetHorizontalOverflow(engine::HorizontalWrapMode::Overflow);
    text->SetBestFit(true, 10, theme.fontSizes.small);
    // Set last, once the strip is complete; from here on Rebuild sees the banner as built.
    mBanner.view = strip->sceneObject();
}

void UiAdPresenter::BuildInterstitial() {
    SceneObject* layer = ServiceOverlay::GetLayer(ServiceOverlay::Layer::Interstitial);
    // The slot stays marked as shown, so Rebuild tries again when a scene is loaded.
    if (!layer) return;
    const engine::Theme& theme = engine::Theme::Get();
    const HouseCreative& c = mInterstitial.creative;

    // The whole screen is the card: it swallows every press meant for the game below.
    engine::Image* card = ui::CreateImage(layer, "AdInterstitial", CreativeColor(c));
    SceneObject* root = card->sceneObject();
    Badge(root, mTexts.adBadge, {0, 1}, {32, -32}, {90, 48}, theme.fontSizes.small);
    engine::Text* title = ui::CreateText(root, "Title", c.Title, theme.fontSizes.title,
                                         TextAnchor::MiddleCenter, theme.colors.text);
    title->rectTransform()->SetAnchors({0.1f, 0.5f}, {0.9f, 0.78f});
    title->rectTransform()->SetOffsetMin({0, 0});
    title->rectTransform()->SetOffsetMax({0, 0});
    // Best fit may grow the headline past the theme's title size, as the card has the whole screen
    // to fill.
    title->SetBestFit(true, 24, theme.fontSizes.title + 16);
    engine::Text* text = ui::CreateText(root, "Text", c.Text, theme.fontSizes.body, TextAnchor::UpperCenter,
                                        theme.colors.text);
    text->rectTransform()->SetAnchors({0.15f, 0.2f}, {0.85f, 0.48f});
    text->rectTransform()->SetOffsetMin({0, 0});
    text->rectTransform()->SetOffsetMax({0, 0});
    text->SetBestFit(true, 18, theme.fontSizes.heading);

    engine::Button* close = ui::CreateButton(root, "CloseButton", mTexts.close);
    close->rectTransform()->Place({1, 1}, {-32, -32}, {220, theme.metrics.buttonHeight});
    std::weak_ptr<UiAdPresenter> weak = weak_from_this();
    close->onClick.AddListener([weak] {
        auto self = weak.lock();
        // A press after the card was dropped does nothing, so the close action is not run for an
        // ad that has ended.
        if (!self || !self->mInterstitial.shown) return;
        auto closed = self->mInterstitial.action;  // closing hides the card, which drops this callback
        if (closed) closed();
    });
    mInterstitial.view = root;
}

void UiAdPresenter::BuildVideo() {
    SceneObject* layer = ServiceOverlay::GetLayer(ServiceOverlay::Layer::Video);
    if (!layer) return;
    const engine::Theme& theme = engine::Theme::Get();
    const HouseCreative& c = mVideo.creative;

    engine::Image* backdrop = ui::CreateImage(layer, "RewardedVideo", Color{0.02f, 0.02f, 0.03f, 1});
    SceneObject* root = backdrop->sceneObject();
    // The "picture": the creative in a frame, as a video would sit letterboxed on the screen.
    engine::Image* frame = ui::CreateImage(root, "Picture", CreativeColor(c));
    // The picture and the widgets on it that take no presses leave them to the backdrop, which
    // covers the screen behind.
    frame->raycastTarget = false;
    frame->rectTransform()->StretchWithMargins(60, 90, 60, 130);
    engine::Text* title = ui::CreateText(frame->sceneObject(), "Title", c.Title, theme.fontSizes.title,
                                         TextAnchor::MiddleCenter, theme.colors.text);
    title->rectTransform()->SetAnchors({0.05f, 0.62f}, {0.95f, 0.92f});
    title->rectTransform()->SetOffsetMin({0, 0});
    title->rectTransform()->SetOffsetMax({0, 0});
    title->SetBestFit(true, 24, theme.fontSizes.title);
    engine::Text* text = ui::CreateText(frame->sceneObject(), "Text", c.Text, theme.fontSizes.body,
                                        TextAnchor::UpperCenter, theme.colors.text);
    text->rectTransform()->SetAnchors({0.1f, 0.46f}, {0.9f, 0.6f});
    text->rectTransform()->SetOffsetMin({0, 0});
    text->rectTransform()->SetOffsetMax({0, 0});
    text->SetBestFit(true, 16, theme.fontSizes.body);

    // The countdown: a disc that swells at each new second and settles, with the seconds left in it.
    engine::Image* disc = ui::CreateSpriteImage(frame->sceneObject(), "Countdown", theme.circleSprite);
    disc->color = Color{0, 0, 0, 0.45f};
    disc->raycastTarget = false;
    disc->rectTransform()->Place({0.5f, 0.24f}, {0, 0}, {150, 150});
    disc->rectTransform()->pivot = {0.5f, 0.5f};
    // Left empty here; ApplyCountdown writes the number at the end of the build.
    engine::Text* number = ui::CreateText(disc->sceneObject(), "Text", "", theme.fontSizes.title,
                                          TextAnchor::MiddleCenter, theme.colors.accent);

    engine::Image* track = ui::CreateImage(root, "Progress", Color{1, 1, 1, 0.18f});
    track->raycastTarget = false;
    track->rectTransform()->SetAnchors({0, 0}, {1, 0});
    track->rectTransform()->pivot = {0.5f, 0};
    track->rectTransform()->anchoredPosition = {0, 40};
    // The anchors span the width, so -120 makes the track 60 shorter on each side, in line with
    // the 60 margins of the picture.
    track->rectTransform()->sizeDelta = {-120, 14};
    engine::Image* fill = ui::CreateImage(track->sceneObject(), "Fill", theme.colors.accent);
    fill->raycastTarget = false;
    // Both anchors start at the left edge, so the bar is empty; ApplyCountdown moves the right
    // anchor to show progress.
    fill->rectTransform()->SetAnchors({0, 0}, {0, 1});

    Badge(root, mTexts.videoBadge, {0, 1}, {60, -40}, {260, 52}, theme.fontSizes.small);
    engine::Button* skip = ui::CreateButton(root, "SkipButton", mTexts.skip);
    skip->rectTransform()->Place({1, 1}, {-60, -24}, {220, theme.metrics.buttonHeight});
    std::weak_ptr<UiAdPresenter> weak = weak_from_this();
    skip->onClick.AddListener([weak] {
        auto self = weak.lock();
        if (!self || !self->mVideo.shown) return;
        auto skipped = self->mVideo.action;  // skipping ends the video, which drops this callback
        if (skipped) skipped();
    });

    mVideo.view = root;
    // These must be set before ApplyCountdown, which skips each part it has no widget for.
    mCountdownText = number;
    mCountdownDisc = disc->rectTransform();
    mProgressFill = fill->rectTransform();
    ApplyCountdown();
}

// Draws the stored time and changes none of it, so it can run after an update or a rebuild alike.
// With 5 seconds in all and 1.5 left, the number reads 2, the disc is scaled by 1.055 and the bar
// is 70% full.
void UiAdPresenter::ApplyCountdown() {
    const float left = mVideoLeft;
    // Rounded up, so the last second reads 1 until it is over and 0 appears only at the end.
    if (engine::Text* t = mCountdownText.get()) t->SetText(std::to_string(int(std::ceil(left))));
    if (engine::RectTransform* disc = mCountdownDisc.get()) {
        // 0 just after a second ticks over, 1 just before the next: swell then settle.
        const float phase = left - std::floor(left);
        // Squaring makes the swelling fall off quickly: with 2.9 left the disc is scaled by about
        // 1.18, with 2.5 by 1.055, and with 2.1 by about 1.002, all while the number reads 3.
        const float s = 1.0f + 0.22f * phase * phase;
        disc->transform().SetLocalScale({s, s, 1});
    }
    if (engine::RectTransform* fill = mProgressFill.get()) {
        // A video of no length counts as finished and shows a full bar, which also avoids dividing
        // by 0.
        const float done = mVideoSeconds > 0 ? 1.0f - left / mVideoSeconds : 1.0f;
        fill->anchorMax = {std::clamp(done, 0.0f, 1.0f), 1};
        // With the offset back at zero, the bar's right edge sits exactly on the anchor just
        // moved.
        fill->SetOffsetMax({0, 0});
    }
}

}  // namespace Skyhop::HouseAds

namespace Skyhop {

// Hands over the owning pointer; the scene event and the button listeners hold weak ones and do
// not keep the presenter alive.
void InstallUiAdPresenter(HouseAds::AdUiTexts texts) {
    HouseAds::AdPresenter::Set(HouseAds::UiAdPresenter::Create(std::move(texts)));
}

}  // namespace Skyhop
