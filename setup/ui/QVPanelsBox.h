// TQVPanelsBox: a scroll box of stacked panels, in one column (each panel
// below the last, as wide as the box when it stretches) or in several
// (panels of one size in rows). TQVIdxPanel is its panel: a click selects
// it, and in a box without MultiSelect selecting one deselects the others.
#pragma once

#include <QFrame>
#include <QScrollArea>
#include <vector>

class TQVPanelsBox;

class TQVIdxPanel : public QFrame {
  Q_OBJECT
  Q_PROPERTY(bool Selected READ Selected WRITE SetSelected)
public:
  explicit TQVIdxPanel(QWidget *parent = nullptr);

  bool Selected() const { return selected_; }
  void SetSelected(bool selected);
  // Whether the box gives the panel its own width (anchored left and right).
  bool Stretch = true;
  // The height the panel needs at this width (its own height unless it
  // lays itself out).
  virtual int HeightForWidth(int width) const;

signals:
  // Every change of Selected.
  void OnSelected(TQVIdxPanel *sender);

protected:
  void mousePressEvent(QMouseEvent *event) override;

private:
  friend class TQVPanelsBox;
  TQVPanelsBox *box_ = nullptr;
  bool selected_ = false;
};

class TQVPanelsBox : public QScrollArea {
  Q_OBJECT
  Q_PROPERTY(int Columns READ Columns WRITE SetColumns)
  Q_PROPERTY(bool MultiSelect MEMBER MultiSelect)
public:
  explicit TQVPanelsBox(QWidget *parent = nullptr);

  int Columns() const { return columns_; }
  void SetColumns(int columns); // at least 1
  bool MultiSelect = false;

  // Takes the panel and places it after the last one.
  void AddPanel(TQVIdxPanel *panel);
  // Frees every panel.
  void RemoveAll();
  int Count() const { return static_cast<int>(panels_.size()); }
  TQVIdxPanel *Panel(int index) const;
  // The panel selected last in a box without MultiSelect; -1: none.
  int SelectedIndex() const { return selected_; }
  // Places the panels again (after one changed its height).
  void Arrange();

protected:
  void resizeEvent(QResizeEvent *event) override;

private:
  friend class TQVIdxPanel;
  void PanelSelected(TQVIdxPanel *panel);
  // Places panel k after those before it and grows the client to hold it.
  void Place(std::size_t k);

  QWidget *client_;
  std::vector<TQVIdxPanel *> panels_;
  int columns_ = 1;
  int selected_ = -1;
};
