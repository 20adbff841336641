#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/core/Component.h"
#include "services/share/ButtonView.h"

namespace Skyhop {

// The share panel of the main menu and the level scene: the system share, and the three social apps
// when they are installed. Which apps are installed is probed by the first panel of the process.
class SharePanelController : public engine::Behaviour {
public:
    static constexpr const char* VkPackage = "com.vkontakte.android";
    static constexpr const char* FacebookPackage = "com.facebook.katana";
    static constexpr const char* OkPackage = "ru.ok.android";

    // Cached per process: unset until probed.
    static std::optional<bool> IsVkAvailable;
    static std::optional<bool> IsFacebookAvailable;
    static std::optional<bool> IsOkAvailable;

    // Set by the scene layout. BackButton is wired by the owner screen.
    std::shared_ptr<IButtonView> BackButton;
    std::shared_ptr<IButtonView> ShareButton;
    std::shared_ptr<IButtonView> SharefacebookButton;
    std::shared_ptr<IButtonView> ShareVKButton;
    std::shared_ptr<IButtonView> ShareOdnoklassnikiButton;

    // Hides the three social buttons, then probes the apps not probed yet in this process.
    void Awake() override;
    // Builds the share text and wires the general button and those of the available apps.
    void Start() override;
    // Removes every click listener of the five buttons.
    void OnDestroy() override;

    // The text shared to the system and to VK and OK: "share_text", a space, the link.
    const std::string& shareText() const { return mShareText; }
    // Where a share points, asked as each panel starts (the page gives its own address, with the level
    // shown, so the link opens it); unset or empty answers: the store page.
    static void SetLinkSource(std::function<std::string()> source);

private:
    static void Probe();
    void Wire(const std::shared_ptr<IButtonView>& button, std::string text,
              std::optional<std::string> package);

    std::string mShareText;
};

}  // namespace Skyhop
