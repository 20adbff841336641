/*
 * Connects the buttons of a share panel to SharePlugin. Awake hides the app buttons and finds out
 * which apps are there; Start, which relies on those answers, builds the text, then shows and
 * wires the buttons that apply. A click hands the plug-in its text and, for an app button, the
 * package to share to. The probe answers and the link source belong to the process, not to a
 * panel, and the reset hook clears them together.
 */
#include "services/share/SharePanelController.h"

#include <exception>
#include <functional>
#include <utility>

#include "engine/core/Log.h"
#include "engine/core/Ref.h"
#include "engine/core/SceneObject.h"
#include "engine/core/StaticReset.h"
#include "services/bridge/SharePlugin.h"
#include "services/common/PlatformSettings.h"
#include "services/common/ServiceStrings.h"

namespace Skyhop {

// Unset means not asked yet; false means asked and absent, or that the probe failed.
std::optional<bool> SharePanelController::IsVkAvailable;
std::optional<bool> SharePanelController::IsFacebookAvailable;
std::optional<bool> SharePanelController::IsOkAvailable;

namespace {

// Built on first use, so a source can be set before any panel exists.
std::function<std::string()>& LinkSource() {
    static std::function<std::string()> source;
    return source;
}

void EnsureResetRegistered() {
    static const engine::ResetHook resetHook([] {
        LinkSource() = nullptr;
        SharePanelController::IsVkAvailable.reset();
        SharePanelController::IsFacebookAvailable.reset();
        SharePanelController::IsOkAvailable.reset();
    });
}

// Lets a layout leave out a button: a null one is skipped, as Wire does too.
void SetActive(const std::shared_ptr<IButtonView>& button, bool active) {
    if (button) button->SetActive(active);
}

}  // namespace

void SharePanelController::Awake() {
    EnsureResetRegistered();
    SetActive(SharefacebookButton, false);
    SetActive(ShareVKButton, false);
    SetActive(ShareOdnoklassnikiButton, false);
    Probe();
}

void SharePanelController::Probe() {
    try {
        // Each answer is tested on its own, so one already held, true or false, is not asked for
        // again.
        if (!IsVkAvailable) IsVkAvailable = SharePlugin::IsSocialAvailable(VkPackage);
        if (!IsFacebookAvailable) IsFacebookAvailable = SharePlugin::IsSocialAvailable(FacebookPackage);
        if (!IsOkAvailable) IsOkAvailable = SharePlugin::IsSocialAvailable(OkPackage);
    } catch (const std::exception& e) {
        engine::Log::Warning(std::string("Share panel: social app probe failed: ") + e.what());
        // One failure marks all three apps absent, even one just found: if VK answers true and the
        // Facebook probe throws, VK becomes false too. As all are now set, later panels do not
        // probe again until a reset.
        IsVkAvailable = IsFacebookAvailable = IsOkAvailable = false;
    }
}

void SharePanelController::SetLinkSource(std::function<std::string()> source) {
    EnsureResetRegistered();
    LinkSource() = std::move(source);
}

void SharePanelController::Start() {
    // The first LinkSource() only tests whether a source is set; the second is followed by the
    // call that asks it.
    std::string link = LinkSource() ? LinkSource()() : std::string();
    if (link.empty()) link = PlatformSettings::Current().StorePageLink();
    mShareText = ServiceStrings::Get("share_text") + " " + link;
    Wire(ShareButton, mShareText, std::nullopt);
    if (IsVkAvailable.value_or(false)) {
        SetActive(ShareVKButton, true);
        Wire(ShareVKButton, mShareText, VkPackage);
    }
    if (IsFacebookAvailable.value_or(false)) {
        SetActive(SharefacebookButton, true);
        // Facebook gets the bare link, while the other buttons get the share text with the link at
        // its end.
        Wire(SharefacebookButton, link, FacebookPackage);
    }
    if (IsOkAvailable.value_or(false)) {
        SetActive(ShareOdnoklassnikiButton, true);
        Wire(ShareOdnoklassnikiButton, mShareText, OkPackage);
    }
}

// Text and package are taken by value and moved into the listener, so a click does not depend on
// the panel's own strings. Without a package the share names no particular app.
void SharePanelController::Wire(const std::shared_ptr<IButtonView>& button, std::string text,
                                std::optional<std::string> package) {
    if (!button) return;
    // The listener may outlive the scene object, so it holds a Ref and checks it before naming the
    // object in the log.
    engine::Ref<engine::SceneObject> self(sceneObject());
    button->AddListener([text = std::move(text), package = std::move(package), self] {
        // The plug-in's failure ends this click and nothing else; it is logged here because no
        // exception may leave a frame.
        try {
            SharePlugin::Share(text, package);
        } catch (const std::exception& e) {
            engine::Log::Error(std::string("Share failed: ") + e.what(), self ? self.get() : nullptr);
        }
    });
}

void SharePanelController::OnDestroy() {
    // BackButton is cleared as well, so the listeners its owner screen added go with the panel.
    // The buttons are shared and may outlive it.
    for (auto* button :
         {&BackButton, &ShareButton, &SharefacebookButton, &ShareVKButton, &ShareOdnoklassnikiButton})
        if (*button) (*button)->RemoveAllListeners();
}

}  // namespace Skyhop
