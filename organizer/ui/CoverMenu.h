// The cover's menu, opened by a right click on the closed book's cover, its
// clock or the logo plate: "Display Cover Logo Plate" (checked while the
// plate is to show), "Change Cover Design" (the skin generator) and "Download
// New Skin" (the Download Assistant).
#pragma once

#include <functional>

class QAction;
class QMenu;
class QWidget;

struct TCoverMenuCommands {
  std::function<void()> DisplayLogo, RunSkinGen, DownloadNewSkin;
};

// The hint of the cover and its clock outside their areas.
inline constexpr char kCoverMenuHint[] = "Right-click to Customize Covers";

// The menu, owned by parent; its actions are named actDisplayLogo,
// actRunSkinGen and actDownloadNewSkin.
QMenu *MakeCoverMenu(QWidget *parent, TCoverMenuCommands commands);
QAction *DisplayLogoAction(const QMenu &menu);
