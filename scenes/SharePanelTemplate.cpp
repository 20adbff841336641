/*
 * Describes the share panel as a template whose function builds the whole object tree when it is
 * instantiated. The root fills its parent and holds a dimming backdrop and a centred box; the box
 * stacks a title and the rows made by ListButton. The controller sits on the root and receives
 * each row as a button view, so it works without knowing the widgets.
 */
#include "scenes/SharePanelTemplate.h"

#include "engine/ui/UiFactory.h"
#include "scenes/CommonTemplates.h"
#include "services/ui/UiButtonView.h"

namespace Skyhop::SharePanelTemplate {

namespace {

using CommonTemplates::Localize;

// A row of the list; `key` names its localised label (none for the apps' own names).
std::shared_ptr<IButtonView> ListButton(engine::SceneObject* panel, const char* name,
                                        const std::string& label, const char* key = nullptr) {
    engine::Button* b = engine::ui::CreateButton(panel, name, label);
    // Without a key the label stays exactly as passed in.
    if (key) Localize(b, key);
    // The rows stand in a vertical layout group, so the height is given as a layout preference
    // instead of being set on the rectangle.
    auto* size = b->sceneObject()->AddComponent<engine::LayoutElement>();
    size->preferredHeight = engine::Theme::Get().metrics.buttonHeight;
    return UiButtonView::Of(b);
}

}  // namespace

engine::Template<SharePanelController> SharePanel() {
    // The function captures nothing and reads the theme inside, so each instance is built with the
    // theme of that moment.
    return engine::Template<SharePanelController>([](engine::SceneObject* parent) {
        const engine::Theme& theme = engine::Theme::Get();
        // Without a parent the panel becomes an object of its own.
        engine::SceneObject* root =
            parent ? parent->CreateChild("SharePanel") : engine::SceneObject::Create("SharePanel");
        engine::EnsureRectTransform(root)->Stretch();
        // The backdrop is created before the box so that it draws beneath it.
        engine::ui::CreateImage(root, "Backdrop", theme.colors.dim);

        engine::Image* panel = engine::ui::CreatePanel(root, "Panel");
        // Only the width of 600 is fixed. The height starts at 0 and comes from the
        // ContentSizeFitter added below, so the box follows its rows.
        panel->rectTransform()->Place({0.5f, 0.5f}, {0, 0}, {600, 0});
        auto* group = panel->sceneObject()->AddComponent<engine::VerticalLayoutGroup>();
        group->spacing = theme.metrics.spacing;
        const float pad = theme.metrics.padding + 8;
        group->padding = {pad, pad, pad, pad};
        panel->sceneObject()->AddComponent<engine::ContentSizeFitter>();

        engine::Text* title =
            Localize(engine::ui::CreateText(panel->sceneObject(), "Title", "Share with friends",
                                            theme.fontSizes.heading, engine::TextAnchor::MiddleCenter,
                                            theme.colors.accent),
                     "share_with_friends");
        title->sceneObject()->AddComponent<engine::LayoutElement>()->preferredHeight = 72;

        // The controller goes on the root, not on the box, so switching the root off hides the
        // backdrop too. Its button fields are filled before it is returned.
        auto* controller = root->AddComponent<SharePanelController>();
        engine::SceneObject* p = panel->sceneObject();
        controller->ShareButton = ListButton(p, "ShareButton", "Share", "share");
        // The apps' own names: nobody translates those.
        controller->SharefacebookButton = ListButton(p, "SharefacebookButton", "Facebook");
        controller->ShareVKButton = ListButton(p, "ShareVKButton", "VK");
        controller->ShareOdnoklassnikiButton = ListButton(p, "ShareOdnoklassnikiButton", "OK");
        controller->BackButton = ListButton(p, "BackButton", "Back", "back");
        return controller;
    });
}

}  // namespace Skyhop::SharePanelTemplate
