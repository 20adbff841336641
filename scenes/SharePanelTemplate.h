#pragma once

#include "engine/core/Template.h"
#include "services/share/SharePanelController.h"

// The share panel as an object template, for the main menu and the level scene.
namespace Skyhop::SharePanelTemplate {

// The object tree (names as the screens and tests find them):
//   SharePanel                       fills its parent; the SharePanelController
//     Backdrop                       dims the screen and swallows presses (switch it off for a panel
//                                    that sits beside other widgets)
//     Panel                          the framed box, centred, sized to its content
//       Title                        "share_with_friends"
//       ShareButton                  "share": the system's share
//       SharefacebookButton          Facebook; ShareVKButton VK; ShareOdnoklassnikiButton OK (the
//       ShareVKButton                controller shows them only when the app is installed)
//       ShareOdnoklassnikiButton
//       BackButton                   "back": the owner screen wires it through the controller's field
// The controller's five button fields are UiButtonViews of these buttons. Instantiate it under the screen's
// canvas (below the transition overlay); showing and hiding it is the owner's business.
engine::Template<SharePanelController> SharePanel();

}  // namespace Skyhop::SharePanelTemplate
