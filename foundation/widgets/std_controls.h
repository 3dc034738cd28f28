#pragma once

#include <QAction>
#include <QCheckBox>
#include <QColor>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QList>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRect>
#include <QScrollArea>
#include <QString>
#include <QStringList>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>

class QGridLayout;
enum class TAlign;

// Plain Qt classes stand for the platform's other controls.
using TEdit = QLineEdit;
using TComboBox = QComboBox;
using TCheckBox = QCheckBox;
using TRadioButton = QRadioButton;
using TButton = QPushButton;
using TSpeedButton = QToolButton;
using TGroupBox = QGroupBox;
using TListBox = QListWidget;
using TStringGrid = QTableWidget;
using TMainMenu = QMenuBar;
using TPopupMenu = QMenu;
using TMenuItem = QAction;
using TTimer = QTimer;

enum class TBevel_Cut { bvNone, bvLowered, bvRaised, bvSpace };
enum class TText_Alignment { taLeftJustify, taRightJustify, taCenter };

// A frame with a caption drawn inside it and a one-pixel bevel; 185x41, raised, caption
// centred at creation.
class TPanel : public QFrame {
    Q_OBJECT
    Q_PROPERTY(QString Caption READ Caption WRITE Set_Caption)
public:
    explicit TPanel(QWidget* parent = nullptr);

    QString Caption() const { return caption_; }
    void Set_Caption(const QString& caption);
    TBevel_Cut Bevel_Outer() const { return bevel_; }
    void Set_Bevel_Outer(TBevel_Cut bevel);
    TText_Alignment Alignment() const { return alignment_; }  // of the caption
    void Set_Alignment(TText_Alignment alignment);
    QColor Color() const;
    void Set_Color(const QColor& color);  // the filled background

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString caption_;
    TBevel_Cut bevel_ = TBevel_Cut::bvRaised;
    TText_Alignment alignment_ = TText_Alignment::taCenter;
};

// A label that takes the size of its caption while Auto_Size is on (the default); a
// right-justified one keeps its right edge. The text sits at the top, justified as set
// (mirrored in a right-to-left widget).
class TLabel : public QLabel {
    Q_OBJECT
    Q_PROPERTY(QString Caption READ Caption WRITE Set_Caption)
public:
    explicit TLabel(QWidget* parent = nullptr);
    explicit TLabel(const QString& caption, QWidget* parent = nullptr);

    QString Caption() const { return text(); }
    void Set_Caption(const QString& caption);
    bool Auto_Size() const { return auto_size_; }
    void Set_Auto_Size(bool auto_size);
    TText_Alignment Alignment() const { return alignment_; }
    void Set_Alignment(TText_Alignment alignment);
    void Adjust_Bounds();

protected:
    void changeEvent(QEvent* event) override;

private:
    bool auto_size_ = true;
    TText_Alignment alignment_ = TText_Alignment::taLeftJustify;
};

// A bar of text panels of fixed widths, aligned to the bottom of its container and 19 high
// at creation; the last panel runs to the bar's far edge. Panels run from the right in a
// right-to-left bar. A panel index that does not exist raises EDrxError.
class TStatusBar : public QWidget {
    Q_OBJECT
public:
    explicit TStatusBar(QWidget* parent = nullptr);

    int Panel_Count() const { return int(panels_.size()); }
    void Add_Panel(int width, const QString& text = {});
    void Set_Panel_Count(int count);  // new panels 50 wide
    QString Panel_Text(int index) const;
    void Set_Panel_Text(int index, const QString& text);
    int Panel_Width(int index) const;
    void Set_Panel_Width(int index, int width);
    QRect Panel_Rect(int index) const;
    int Panel_At(const QPoint& pos) const;  // -1 outside every panel

signals:
    void Double_Clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    struct TPanel_Item {
        QString Text;
        int Width = 50;
    };
    void Check_Index(int index) const;
    QList<TPanel_Item> panels_;
};

// A scroll area whose content widget holds the box's controls (create them with Content() as
// parent). The content is at least the viewport's size; with Auto_Scroll (the default) the
// ranges reach the far edges of the controls: of left-, top- and unaligned controls anchored
// on the near side only, plus the widths of right- and heights of bottom-aligned ones.
class TScrollBox : public QScrollArea {
    Q_OBJECT
public:
    explicit TScrollBox(QWidget* parent = nullptr);

    QWidget* Content() const { return content_; }
    bool Auto_Scroll() const { return auto_scroll_; }
    void Set_Auto_Scroll(bool auto_scroll);
    int Horz_Range() const;
    int Vert_Range() const;
    void Set_Horz_Range(int range);  // used while Auto_Scroll is off
    void Set_Vert_Range(int range);
    void Update_Content_Size();

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* content_;
    bool auto_scroll_ = true;
    int horz_range_ = 0;
    int vert_range_ = 0;
    bool updating_ = false;
};

class TPageControl;

// One page of a page control; its caption is the tab's text.
class TTabSheet : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString Caption READ Caption WRITE Set_Caption)
public:
    explicit TTabSheet(TPageControl* page_control = nullptr, const QString& caption = {});

    QString Caption() const;
    void Set_Caption(const QString& caption);
    TPageControl* Page_Control() const;
    void Set_Page_Control(TPageControl* page_control);  // the last page there
    int Page_Index() const;  // -1 without a page control
    bool Tab_Visible() const;
    void Set_Tab_Visible(bool visible);

private:
    QString caption_;
    bool tab_visible_ = true;
};

// Pages with tabs; every page a TTabSheet. Hidden tabs keep their pages and indexes.
class TPageControl : public QTabWidget {
    Q_OBJECT
public:
    explicit TPageControl(QWidget* parent = nullptr);

    int Page_Count() const { return count(); }
    TTabSheet* Pages(int index) const;  // raises EDrxError for an index that does not exist
    TTabSheet* Active_Page() const;
    void Set_Active_Page(TTabSheet* sheet);
    int Active_Page_Index() const { return currentIndex(); }
    void Set_Active_Page_Index(int index) { setCurrentIndex(index); }
};

// Tabs over one client area that holds the control's own controls: choosing a tab changes no
// page, the screen reads Tab_Index (Change says when the user chose another; code does not
// raise it). The tab bar stands at the top; the client
// area below it is the rect aligned children fill. Children are made with the control as
// parent; the tab bar is no control of the form's.
class TTabControl : public QWidget {
    Q_OBJECT
public:
    explicit TTabControl(QWidget* parent = nullptr);  // 289x193, no tabs

    QStringList Tabs() const;
    void Set_Tabs(const QStringList& tabs);
    void Set_Tab_Text(int index, const QString& text);  // raises EDrxError for an index that does not exist
    int Tab_Index() const;  // -1 without tabs
    void Set_Tab_Index(int index);  // an index that does not exist changes nothing
    QTabBar* Tab_Bar() const { return bar_; }
    QRect Display_Rect() const { return contentsRect(); }

signals:
    // The user chose another tab.
    void Change();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void Place_Bar();

    QTabBar* bar_;
};

// Radio items in a group box, arranged in columns (top to bottom, then the next column).
// Item_Index is -1 while no item is chosen; it is kept within the items.
class TRadioGroup : public QGroupBox {
    Q_OBJECT
    Q_PROPERTY(QString Caption READ title WRITE setTitle)
public:
    explicit TRadioGroup(QWidget* parent = nullptr);

    QStringList Items() const;
    void Set_Items(const QStringList& items);
    void Set_Item_Text(int index, const QString& text);
    int Columns() const { return columns_; }
    void Set_Columns(int columns);  // 1 to 16
    int Item_Index() const { return item_index_; }
    void Set_Item_Index(int index);
    QRadioButton* Button(int index) const;  // nullptr for an index that does not exist

signals:
    // A new item chosen, by a click or in code.
    void Item_Index_Changed(int index);

private:
    void Arrange();
    void Show_Index();
    void Button_Toggled(QRadioButton* button, bool checked);

    QGridLayout* grid_;
    QList<QRadioButton*> buttons_;
    int columns_ = 1;
    int item_index_ = -1;
    bool updating_ = false;
};

// A panel with its name, aligned in its container.
TPanel* New_Aligned_Panel(QWidget* parent, const QString& name, TAlign align);

// The status bar "StatusBar1" of the base forms, its panels: a caption, the date, the time, a
// fourth.
inline constexpr int Base_Status_Panel_Widths[4] = {130, 56, 40, 50};
TStatusBar* New_Base_Status_Bar(QWidget* parent);
