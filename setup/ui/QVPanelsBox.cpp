// The scroll box of stacked panels.
#include "setup/ui/QVPanelsBox.h"

#include "foundation/qt/QVSlotGuard.h"

#include <QMouseEvent>
#include <QScrollBar>
#include <algorithm>

TQVIdxPanel::TQVIdxPanel(QWidget *parent) : QFrame(parent) {}

// The default keeps the panel's own height, so a stretched panel that does not lay itself out
// changes only its width.
int TQVIdxPanel::HeightForWidth(int) const {
  return height();
}

void TQVIdxPanel::SetSelected(bool selected) {
  // An unchanged value returns early. This way OnSelected fires only on real changes, and
  // deselecting the others cannot recurse.
  if (selected == selected_) return;
  selected_ = selected;
  // The box deselects the other panels and records the index before this panel's signal goes out.
  if (selected && box_) box_->PanelSelected(this);
  emit OnSelected(this);
}

void TQVIdxPanel::mousePressEvent(QMouseEvent *event) {
  Guarded([&] {
    // Only the left button selects, and the base handler still gets the press.
    if (event->button() == Qt::LeftButton) SetSelected(true);
  });
  QFrame::mousePressEvent(event);
}

TQVPanelsBox::TQVPanelsBox(QWidget *parent) : QScrollArea(parent), client_(new QWidget) {
  client_->setObjectName("PanelsClient");
  setBackgroundRole(QPalette::Base);
  setWidget(client_);
  // The client is not resized by the scroll area: Place and Arrange size it to hold the panels.
  setWidgetResizable(false);
  // There is no horizontal scrolling, because one-column panels take the viewport's width.
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  verticalScrollBar()->setTracking(true);
}

void TQVPanelsBox::SetColumns(int columns) {
  columns_ = std::max(1, columns);
  Arrange();
}

TQVIdxPanel *TQVPanelsBox::Panel(int index) const {
  // An index out of range gives nullptr.
  return index >= 0 && index < Count() ? panels_[static_cast<std::size_t>(index)] : nullptr;
}

void TQVPanelsBox::AddPanel(TQVIdxPanel *panel) {
  // With box_ set, the panel's selection reaches PanelSelected.
  panel->setParent(client_);
  panel->box_ = this;
  panels_.push_back(panel);
  // Only the new panel is placed; the earlier ones keep their positions.
  Place(panels_.size() - 1);
  panel->show();
}

void TQVPanelsBox::RemoveAll() {
  // The box frees the panels it took in AddPanel. Arrange then shrinks the client back to the
  // viewport width and zero height.
  for (TQVIdxPanel *panel : panels_)
    delete panel;
  panels_.clear();
  selected_ = -1;
  Arrange();
}

void TQVPanelsBox::Place(std::size_t k) {
  TQVIdxPanel *panel = panels_[k];
  if (columns_ == 1) {
    // Below the one before it, as wide as the box when it stretches.
    const int top = k == 0 ? 0 : panels_[k - 1]->y() + panels_[k - 1]->height();
    const int width = viewport()->width();
    if (panel->Stretch) panel->resize(width, panel->HeightForWidth(width));
    panel->move(0, top);
  } else {
    const int column = static_cast<int>(k) % columns_, row = static_cast<int>(k) / columns_;
    // The grid cell is the panel's own size, so rows line up only when all panels share one size.
    // With 3 columns, k = 4 gives column 1, row 1.
    panel->move(column * panel->width(), row * panel->height());
  }
  const QSize size = client_->size();
  // The client only grows here. The height restarts from the first panel's bottom when k is 0, and
  // Arrange first resets the width.
  client_->resize(std::max({size.width(), viewport()->width(), panel->x() + panel->width()}),
                  std::max(k == 0 ? 0 : size.height(), panel->y() + panel->height()));
}

void TQVPanelsBox::Arrange() {
  // The client is reset first, so height freed by a shorter panel or a narrower viewport is given
  // back.
  client_->resize(viewport()->width(), 0);
  for (std::size_t k = 0; k < panels_.size(); ++k)
    Place(k);
}

void TQVPanelsBox::resizeEvent(QResizeEvent *event) {
  QScrollArea::resizeEvent(event);
  Guarded([&] { Arrange(); });
}

void TQVPanelsBox::PanelSelected(TQVIdxPanel *panel) {
  const auto at = std::find(panels_.begin(), panels_.end(), panel);
  // With MultiSelect, the other panels keep their state and SelectedIndex is not updated.
  if (at == panels_.end() || MultiSelect) return;
  selected_ = static_cast<int>(at - panels_.begin());
  for (TQVIdxPanel *other : panels_)
    if (other != panel) other->SetSelected(false);
}
