/*
 * Builds the gallery's sample list, where each entry pairs a class name with a factory that makes
 * a new, parentless widget of that class, filled with demonstration content and given a size. The
 * helpers in the anonymous namespace do the filling so each entry stays on one line. Several of
 * them turn pop-ups, dialogs and windows into plain child widgets so they land inside a cell.
 * Nothing is built until a factory runs, and the factories expect prepareGalleryApplication to
 * have loaded the language and style sheet first. GalleryWindow calls each factory once and
 * reparents the result.
 */
#include "samples.h"

#include "qrxbottombar.h"
#include "qrxbrowseredit.h"
#include "qrxbrowsersearch.h"
#include "qrxbrowsertabbar.h"
#include "qrxbrowsertabbarwidget.h"
#include "qrxbrowsertabwidget.h"
#include "qrxbutton.h"
#include "qrxcalendar.h"
#include "qrxdaystable.h"
#include "qrxdialog.h"
#include "qrxuserlogin.h"
#include "qrxsettingcontent.h"
#include "qrxsettingleft.h"
#include "qrxsettingmenu.h"
#include "qrxtablemenu.h"
#include "qrxtableview.h"
#include "qrxtableviewforsetting.h"
#include "qrxtitlebar.h"
#include "qrxtoken.h"
#include "qrxtoolbar.h"
#include "qrxwaitdialog.h"
#include "qrxcleanwindow.h"
#include "qrxwindow.h"
#include "controlpanelinterfacedata.h"
#include "qrxcheckbox.h"
#include "qrxcombbox.h"
#include "qrxcommonbar.h"
#include "qrxexlineedit.h"
#include "qrxglobalconfig.h"
#include "qrxgroupbox.h"
#include "qrxipaddredit.h"
#include "qrxlineedit.h"
#include "qrxlistview.h"
#include "qrxmenu.h"
#include "qrxmessagebox.h"
#include "qrxpager.h"
#include "qrxprogressbar.h"
#include "qrxpushbutton.h"
#include "qrxradiobutton.h"
#include "qrxscrolltoolbox.h"
#include "qrxsearchedit.h"
#include "qrxslider.h"
#include "qrxsubfieldwidget.h"
#include "qrxtabbar.h"
#include "qrxtabwidget.h"
#include "qrxtextedit.h"
#include "qrxtoolbox.h"
#include "qrxtreeview.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDateTime>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QStandardItemModel>
#include <QStringListModel>
#include <QVBoxLayout>

#include <utility>

namespace {

// Small helpers keep each sample below to one line.

template <typename W>
W* sized(W* widget, int width, int height)
{
    // This uses resize rather than a fixed size: the gallery's holder copies this size, so it is
    // what the cell shows and what reflow lays out.
    widget->resize(width, height);
    return widget;
}

// The button is set to its text-only type. Its size is whatever the button gives itself, since
// nothing here resizes it.
QRXButton* textButton(const QString& text)
{
    QRXButton* b = new QRXButton;
    b->SetButtonType(QRXButton::OnlyText);
    b->SetText(text);
    return b;
}

// A centred text inside a panel, where a program would put its controls.
template <typename W>
W* withText(W* panel, const QString& text, const QRect& area)
{
    // The label becomes the panel's child, so the panel owns it. The area is in the panel's own
    // coordinates.
    QLabel* label = new QLabel(text, panel);
    label->setAlignment(Qt::AlignCenter);
    label->setGeometry(area);
    return panel;
}

// This works for any edit that exposes GetLineEdit(). The text goes to that inner line edit, not
// to the composite itself.
template <typename E>
E* typed(E* edit, const QString& text)
{
    edit->GetLineEdit()->setText(text);
    return edit;
}

// The button's icon and look come from the global config under the given operation key, which is
// passed on unchanged.
QRXButton* operationButton(const QString& key)
{
    QRXButton* b = new QRXButton;
    QRXGlobalConfig::SetOperationButton(key, b);
    return b;
}

QRXBottomBar* bottomBar()
{
    QRXBottomBar* bar = new QRXBottomBar(nullptr);
    bar->AddWidgetToBottomBar(5, textButton(QStringLiteral("确定")));
    bar->AddWidgetToBottomBar(6, textButton(QStringLiteral("取消")));
    bar->AdjustBottomBar();
    return bar;
}

QRXTitleBar* titleBar()
{
    // It uses the same module icon key and title as the module window sample, so the two title
    // strips match.
    QRXTitleBar* bar = new QRXTitleBar(nullptr);
    bar->SetTitleIcon(QRXGlobalConfig::GetModuleTitleIcon(QStringLiteral("diagnostic")));
    bar->SetText(QStringLiteral("诊断"));
    return bar;
}

QRXToolBar* toolBar()
{
    // The bar gets its size before its default widgets are created.
    QRXToolBar* bar = sized(new QRXToolBar(nullptr), 1024, 63);
    bar->CreateDefaultWidgets();
    return bar;
}

// A module window as a program opens it: its title bar (hidden until the
// program places it) above the tool bar, and some content.
QRXWindow* moduleWindow()
{
    QRXWindow* window = new QRXWindow;
    window->InitialTitleBar(QRXGlobalConfig::GetModuleTitleIcon(QStringLiteral("diagnostic")), QStringLiteral("诊断"));
    // The title bar spans the window's width at the top, the tool bar goes right under it, and the
    // label fills the gap down to the bottom bar. With a title 40 high and a tool bar 63 high, for
    // example, the content starts at 103.
    const int titleHeight = QRXGlobalConfig::TitleBarSize().height();
    window->GetTitleBar()->setGeometry(0, 0, window->width(), titleHeight);
    window->GetTitleBar()->show();
    window->GetToolBar()->move(0, titleHeight);
    QLabel* content = new QLabel(QStringLiteral("模块内容"), window);
    content->setAlignment(Qt::AlignCenter);
    const int top = titleHeight + window->GetToolBar()->height();
    content->setGeometry(0, top, window->width(), window->GetBottomBar()->y() - top);
    return window;
}

QRXToolBox* toolBox()
{
    QRXToolBox* box = new QRXToolBox;
    // Four operation buttons, each styled from its key, are added in this order.
    for (const char* key : { "operation_help", "operation_return", "operation_file", "operation_print" })
        box->AddWidget(operationButton(QLatin1String(key)));
    return box;
}

QStringListModel* lines(QObject* parent)
{
    // The model has three rows, and the parent passed in owns it.
    return new QStringListModel({ QStringLiteral("第一行"), QStringLiteral("第二行"), QStringLiteral("第三行") },
                                parent);
}

QRXListView* listView()
{
    QRXListView* view = sized(new QRXListView, 220, 160);
    // The view is the model's parent, so the model is deleted with the view.
    view->setModel(lines(view));
    return view;
}

QRXTreeView* treeView()
{
    QRXTreeView* view = sized(new QRXTreeView(nullptr), 220, 120);
    // The model is parented to the view for the same reason. The root item takes its one child
    // before it enters the model.
    QStandardItemModel* model = new QStandardItemModel(view);
    QStandardItem* root = new QStandardItem(QStringLiteral("设备"));
    root->appendRow(new QStandardItem(QStringLiteral("软件")));
    model->appendRow(root);
    view->setModel(model);
    view->setHeaderHidden(true);
    // With the header hidden and the tree expanded, the child row shows in the picture without a
    // click.
    view->expandAll();
    return view;
}

QRXGroupBox* groupBox()
{
    QRXGroupBox* box = sized(new QRXGroupBox(nullptr), 220, 80);
    QLabel* inside = new QLabel(QStringLiteral("分组内容"), box);
    // The label sits at 12, 28 inside the box, as a child the box owns.
    inside->move(12, 28);
    return box;
}

QRXMenu* menu()
{
    // Shown as a plain widget: a popup would leave the picture.
    QRXMenu* m = new QRXMenu;
    // Without this the menu is a pop-up window; as a plain widget it is a child of the cell's
    // holder and draws there.
    m->setWindowFlags(Qt::Widget);
    m->addAction(QStringLiteral("添加新页面"));
    m->addAction(QStringLiteral("关闭"));
    m->addSeparator();
    m->addAction(QStringLiteral("关闭其他页面"));
    // The menu is sized from its hint only after the three actions and the separator are in, so
    // all four rows fit.
    m->resize(m->sizeHint());
    return m;
}

QWidget* messageBox()
{
    // The box builds its frame when it is shown: show it inside a backdrop
    // that never reaches the screen (the box sizes itself, which a window of
    // its own would pass on to the platform), keep a picture of it, and put
    // the picture in the gallery.
    QWidget backdrop;
    // The backdrop is shown, so its children are shown and laid out, yet it never reaches the
    // screen. It lives on this stack, so the box, its child, is deleted on return; only the copied
    // pixmap survives.
    backdrop.setAttribute(Qt::WA_DontShowOnScreen);
    QRXMessageBox* box = new QRXMessageBox(QMessageBox::Information, QStringLiteral("提示"),
                                           QStringLiteral("下载安装完毕！"), QMessageBox::Ok, &backdrop);
    box->setWindowFlags(Qt::Widget);
    backdrop.show();
    box->show();
    // This handles the events of showing, so the box has built its frame before it is grabbed.
    QCoreApplication::processEvents();
    QLabel* picture = new QLabel;
    // Only the framed part; the box also holds a dimmed backdrop.
    QWidget* frame = box->findChild<QWidget*>(QStringLiteral("qt_msgbox_groupbox"));
    // When no child of that name exists, the whole box is grabbed and scaled to 480 pixels wide,
    // keeping its aspect ratio.
    picture->setPixmap(frame ? frame->grab() : box->grab().scaledToWidth(480, Qt::SmoothTransformation));
    // The label takes the pixmap's size, which the gallery holder then copies.
    picture->resize(picture->sizeHint());
    return picture;
}

QRXPager* pager()
{
    QRXPager* p = new QRXPager;
    p->SetTotalPages(12);
    p->SetCurrentPage(3);
    return p;
}

QRXCombBox* combBox()
{
    QRXCombBox* box = sized(new QRXCombBox, 200, 36);
    // Adding items to an empty combo box makes the first one current.
    box->addItems({ QStringLiteral("Tavro Jox"), QStringLiteral("Tavro Mirun"), QStringLiteral("TavroIV") });
    return box;
}

QRXIpAddrEdit* ipEdit()
{
    QRXIpAddrEdit* edit = new QRXIpAddrEdit(nullptr);
    // The address goes through the edit's own SetText rather than through one inner line edit.
    edit->SetText(QStringLiteral("192.168.1.20"));
    return edit;
}

QWidget* scrollToolBox()
{
    // The box floats over a view; give it one to float over.
    QWidget* view = new QWidget;
    // The view is a 120 by 120 backdrop, and it is what the gallery shows. The box is the view's
    // child and is centred in the view's rectangle.
    view->resize(120, 120);
    view->setStyleSheet(QStringLiteral("background:#d0d8e0;"));
    QRXScrollToolBox* box = new QRXScrollToolBox(view);
    box->MoveToCenter(view->rect());
    return view;
}

template <typename Bar>
Bar* withTabs(Bar* bar)
{
    // This works for any tab bar with addTab and setCurrentIndex. It adds three tabs, the first
    // with an icon from the resources and the last with a long title, and selects the second.
    bar->addTab(QIcon(QStringLiteral(":/images/webbrowser_default_urlicon.png")), QStringLiteral("首页"));
    bar->addTab(QStringLiteral("软件升级"));
    bar->addTab(QStringLiteral("一个很长很长的页面标题"));
    bar->setCurrentIndex(1);
    return bar;
}

QRXBrowserTabBarWidget* browserTabBarWidget()
{
    QRXBrowserTabBarWidget* w = new QRXBrowserTabBarWidget;
    // The tabs go to the widget's inner bar, while the widget itself is the sample.
    withTabs(w->GetBrowserTabBar());
    return w;
}

// Pages of a tab widget; a browser's pages are light, so their text is dark.
template <typename Tabs>
Tabs* withPages(Tabs* tabs, int width, int height, bool lightPages = false)
{
    // Each page label passes to the tab widget on addTab. One title names both page and tab, and
    // the UTF-8 literals are read with fromUtf8. The size is set last, after the pages.
    for (const char* title : { "首页", "软件升级", "设置" }) {
        QLabel* page = new QLabel(QString::fromUtf8(title));
        page->setAlignment(Qt::AlignCenter);
        if (lightPages)
            page->setStyleSheet(QStringLiteral("color:#1e2b39;"));
        tabs->addTab(page, QString::fromUtf8(title));
    }
    tabs->resize(width, height);
    return tabs;
}

QRXTabBar* tabBar()
{
    QRXTabBar* bar = withTabs(new QRXTabBar);
    // The close button is set on the second tab and shown explicitly before the bar takes its
    // hinted size, so the size counts it.
    bar->SetTabCloseButton(1);
    bar->tabButton(1, QTabBar::RightSide)->show();
    bar->resize(bar->sizeHint());
    return bar;
}

QRXTabWidget* tabWidget(QRXTabWidget::StyleType type)
{
    QRXTabWidget* tabs = withPages(new QRXTabWidget, 420, 140);
    // The look is picked through the "styleType" property; the two tab widget samples differ only
    // in this value.
    tabs->setProperty("styleType", type);
    return tabs;
}

QRXSubfieldWidget* subfield()
{
    // The right-hand content is 400 high in a widget 160 high, so it overflows the right column.
    QRXSubfieldWidget* w = sized(new QRXSubfieldWidget, 1000, 160);
    w->AddWidgetToLeft(new QLabel(QStringLiteral("左边栏")));
    QLabel* tall = new QLabel(QStringLiteral("右边栏：内容比栏高，可以翻页"));
    tall->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    tall->resize(600, 400);
    w->AddWidgetToRight(tall);
    return w;
}

template <typename View>
View* tableView(View* view)
{
    // The model is 5 by 3 and owned by the view. Each cell reads its row and column counted from
    // 1, so row 0, column 2 reads "1-3". The same helper serves both table view classes.
    auto* model = new QStandardItemModel(5, 3, view);
    model->setHorizontalHeaderLabels({ QStringLiteral("名称"), QStringLiteral("版本"), QStringLiteral("大小") });
    for (int r = 0; r < 5; ++r)
        for (int c = 0; c < 3; ++c)
            model->setItem(r, c, new QStandardItem(QStringLiteral("%1-%2").arg(r + 1).arg(c + 1)));
    view->setModel(model);
    view->resize(420, 220);
    return view;
}

// Dialogs are windows; in the gallery they sit as plain widgets.
template <typename D>
D* asWidget(D* dialog, int width, int height)
{
    // Dropping the window flags makes the dialog a child widget that the cell holds; it also gets
    // its title and size here.
    dialog->setWindowFlags(Qt::Widget);
    dialog->setWindowTitle(QStringLiteral("提示"));
    dialog->resize(width, height);
    return dialog;
}

QWidget* tableMenu()
{
    // A pop-up draws its grid when it pops up: here it pops up inside a
    // plain widget instead of over the desktop. Nine actions fill the bottom
    // row and start the one above it.
    QWidget* holder = new QWidget;
    // The menu is the holder's child, and with its window flags dropped, its pop-up happens inside
    // the holder.
    QRXTableMenu* menu = new QRXTableMenu(holder);
    menu->setWindowFlags(Qt::Widget);
    const std::pair<const char*, const char*> actions[] = {
        { "operation_print", "打印" },   { "operation_export", "导出" },   { "operation_import", "导入" },
        { "operation_search", "搜索" },  { "operation_refresh", "刷新" },  { "operation_rename", "重命名" },
        { "operation_settings", "设置" }, { "operation_store", "保存" },    { "operation_help", "帮助" },
    };
    // Each action takes its Normal-state icon from its operation key and is owned by the menu. The
    // nine actions keep this order.
    for (const auto& action : actions)
        menu->addAction(new QAction(QRXGlobalConfig::GetOperationIcon(QLatin1String(action.first), QRXButton::Normal),
                                    QString::fromUtf8(action.second), menu));
    // Popup runs after all actions are added, so the grid is drawn with all nine; the holder then
    // takes the menu's hinted size.
    menu->Popup(QPoint(0, 0), nullptr);
    holder->resize(menu->sizeHint());
    return holder;
}

QRXSettingLeft* settingLeft()
{
    // The left column of a settings page holds the page's own entries below
    // its title strip.
    QRXSettingLeft* column = sized(new QRXSettingLeft, 240, 240);
    // The title label fills the strip of the column's title height. Below it the list is inset by
    // one pixel on the left, right and bottom: at 240 by 240 with a strip 40 high, the list is 238
    // wide and 199 high.
    const int top = column->GetTitleHeight();
    QLabel* title = new QLabel(QStringLiteral("系统设置"), column);
    title->setGeometry(0, 0, column->width(), top);
    title->setAlignment(Qt::AlignCenter);
    QRXListView* entries = new QRXListView(column);
    // The entries' model is owned by the list view.
    entries->setModel(new QStringListModel(
        { QStringLiteral("显示"), QStringLiteral("声音"), QStringLiteral("时间"), QStringLiteral("网络连接") }, entries));
    entries->setGeometry(1, top, column->width() - 2, column->height() - top - 1);
    return column;
}

QRXDialog* dialog()
{
    QRXDialog* d = asWidget(new QRXDialog(nullptr), 420, 240);
    // Each part is filled only when its layout has the expected type; otherwise that part stays
    // empty and the dialog still shows.
    if (auto* content = qobject_cast<QVBoxLayout*>(d->GetContentWidgetBox()->layout())) {
        QLabel* text = new QLabel(QStringLiteral("检测到新版本，是否立即升级？"));
        text->setAlignment(Qt::AlignCenter);
        content->addWidget(text);
    }
    if (auto* bottom = qobject_cast<QHBoxLayout*>(d->GetBottomWidgetBox()->layout())) {
        // A stretch on each side centres the two buttons in the bottom box.
        bottom->addStretch();
        bottom->addWidget(textButton(QStringLiteral("确定")));
        bottom->addWidget(textButton(QStringLiteral("取消")));
        bottom->addStretch();
    }
    return d;
}

QRXDaysTable* daysTable()
{
    // The calendar's own size for its grid.
    QRXDaysTable* table = sized(new QRXDaysTable, 299, 158);
    // The token row and the calendar sample are given this same day.
    table->DisplayDate(QDate(2026, 12, 14));
    return table;
}

QWidget* tokens()
{
    // A week of day cells as the grid gives them their dates; the grid's day
    // is the chosen one.
    QWidget* week = new QWidget;
    QHBoxLayout* row = new QHBoxLayout(week);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // Seven cells of a fixed 42 by 24, each a day later than the last, sit with no margins or
    // spacing, so the row's hint is 294 by 24.
    const QDate monday(2026, 12, 14);
    for (int i = 0; i < 7; ++i) {
        QRXToken* token = new QRXToken;
        token->setAlignment(Qt::AlignCenter);
        token->setFixedSize(42, 24);
        token->SetDate(monday.addDays(i), 12, 16);
        row->addWidget(token);
    }
    week->resize(week->sizeHint());
    return week;
}

QRXSettingMenu* settingMenu()
{
    QRXSettingMenu* menu = new QRXSettingMenu;
    // The entries are numbered 1 to 4. The first three fall in category 1, and the fourth, with id
    // 4, falls in category 2.
    QMap<int, QString> categories{ { 1, QStringLiteral("系统") }, { 2, QStringLiteral("网络") } };
    int id = 0;
    for (const char* name : { "显示", "声音", "时间", "网络连接" }) {
        QAction* action = new QAction(QString::fromUtf8(name), menu);
        ControlPanelInterfaceData data;
        data.name = QString::fromUtf8(name);
        data.id = ++id;
        data.category = id < 4 ? 1 : 2;
        // The entry's data travels on the action as a QVariant, which needs the type declared to
        // Qt's meta-type system.
        action->setData(QVariant::fromValue(data));
        menu->addAction(action);
    }
    // The category map is given only after all four actions are in the menu.
    menu->InitSystemCategoryMap(categories, 1);
    menu->resize(240, 320);
    return menu;
}

QRXCommonBar* commonBar()
{
    // Module windows put their own controls on the strip.
    QRXCommonBar* bar = new QRXCommonBar;
    // The edit is centred vertically in the bar: a bar 50 high and an edit 30 high put it at y 10.
    // The button goes 16 pixels right of the edit's right edge, and right() is the last pixel
    // column, so the button lands at 12 + 220 - 1 + 16 = 247.
    QRXSearchEdit* search = typed(sized(new QRXSearchEdit(bar), 220, 30), QStringLiteral("搜索软件"));
    search->move(12, (bar->height() - search->height()) / 2);
    QRXButton* all = textButton(QStringLiteral("全部"));
    // The button is reparented onto the bar, so the bar owns and shows it.
    all->setParent(bar);
    all->move(search->geometry().right() + 16, (bar->height() - all->height()) / 2);
    return bar;
}

QRXCalendar* calendar()
{
    QRXCalendar* c = new QRXCalendar;
    // The date and the time of day are set together in one call.
    c->SetDateTime(QDateTime(QDate(2026, 12, 14), QTime(9, 30)));
    return c;
}

} // namespace

// A new list is built on each call, and nothing is made until a factory runs. Each run makes a new
// parentless widget that its caller takes over. This order is the gallery's order and also the
// order of the printed names.
QList<GallerySample> gallerySamples()
{
    // One line per exported widget.
    return {
        { "QRXButton", [] { return operationButton(QStringLiteral("operation_help")); } },
        { "QRXPushButton", [] { auto* b = sized(new QRXPushButton(nullptr), 100, 36); b->setText(QStringLiteral("确定")); return b; } },
        { "QRXCheckBox", [] { auto* c = new QRXCheckBox; c->setText(QStringLiteral("记住密码")); c->setChecked(true); return c; } },
        { "QRXRadioButton", [] { auto* r = new QRXRadioButton; r->setText(QStringLiteral("自动")); return r; } },
        { "QRXLineEdit", [] { auto* e = sized(new QRXLineEdit, 200, 30); e->setText(QStringLiteral("user@example.com")); return e; } },
        { "QRXTextEdit", [] { auto* e = sized(new QRXTextEdit, 220, 80); e->setPlainText(QStringLiteral("多行文字")); return e; } },
        { "QRXProgressBar", [] { return sized(new QRXProgressBar, 220, 24); } },
        { "QRXSlider", [] { return sized(new QRXSlider, 220, 24); } },
        { "QRXGroupBox", [] { return groupBox(); } },
        { "QRXListView", [] { return listView(); } },
        { "QRXTreeView", [] { return treeView(); } },
        { "QRXMenu", [] { return menu(); } },
        { "QRXExLineEdit", [] { return typed(sized(new QRXExLineEdit, 220, 30), QStringLiteral("TavroIV")); } },
        { "QRXSearchEdit", [] { return typed(sized(new QRXSearchEdit, 220, 30), QStringLiteral("诊断软件")); } },
        { "QRXBrowserEdit", [] { auto* e = sized(new QRXBrowserEdit(nullptr), 320, 30); e->SetUrl(QStringLiteral("http://example.com/")); return e; } },
        { "QRXBrowserSearch", [] { return typed(sized(new QRXBrowserSearch(nullptr), 220, 30), QStringLiteral("Tavro")); } },
        { "QRXPager", [] { return pager(); } },
        { "QRXCombBox", [] { return combBox(); } },
        { "QRXIpAddrEdit", [] { return ipEdit(); } },
        { "QRXScrollToolBox", [] { return scrollToolBox(); } },
        { "QRXMessageBox", [] { return messageBox(); } },
        { "QRXTabBar", [] { return tabBar(); } },
        { "QRXTabWidget", [] { return tabWidget(QRXTabWidget::Common); } },
        { "QRXTabWidget (Button)", [] { return tabWidget(QRXTabWidget::Button); } },
        { "QRXToolBox", [] { return toolBox(); } },
        { "QRXBottomBar", [] { return bottomBar(); } },
        { "QRXTitleBar", [] { return titleBar(); } },
        { "QRXToolBar", [] { return toolBar(); } },
        { "QRXWindow", [] { return moduleWindow(); } },
        { "QRXCleanWindow", [] { return withText(sized(new QRXCleanWindow, 320, 120), QStringLiteral("窗口内容"), QRect(0, 0, 320, 120)); } },
        { "QRXCommonBar", [] { return commonBar(); } },
        { "QRXBrowserTabBar", [] { return withTabs(new QRXBrowserTabBar); } },
        { "QRXBrowserTabBarWidget", [] { return browserTabBarWidget(); } },
        { "QRXBrowserTabWidget", [] { return withPages(new QRXBrowserTabWidget, 1000, 140, true); } },
        { "QRXSubfieldWidget", [] { return subfield(); } },
        { "QRXTableView", [] { return tableView(new QRXTableView); } },
        { "QRXTableViewForSetting", [] { return tableView(new QRXTableViewForSetting); } },
        { "QRXTableMenu", [] { return tableMenu(); } },
        { "QRXCalendar", [] { return calendar(); } },
        { "QRXDaysTable", [] { return daysTable(); } },
        { "QRXToken", [] { return tokens(); } },
        { "QRXSettingLeft", [] { return settingLeft(); } },
        { "QRXSettingMenu", [] { return settingMenu(); } },
        { "QRXSettingContent", [] { auto* c = sized(new QRXSettingContent, 420, 200); c->SetTitle(QStringLiteral("显示设置")); return withText(c, QStringLiteral("亮度、分辨率"), QRect(1, c->GetTitleHeight(), 418, 200 - c->GetTitleHeight() - 1)); } },
        { "QRXDialog", [] { return dialog(); } },
        { "QRXWaitDialog", [] { auto* w = asWidget(new QRXWaitDialog(nullptr, nullptr, QStringLiteral("正在刷新，请稍等……")), 320, 120); w->ShowRefresh(true, -1); return w; } },
        { "QRXUserLogin", [] { QString prompt = QStringLiteral("请登录"); return asWidget(new QRXUserLogin(nullptr, prompt), 600, 270); } },
    };
}

void prepareGalleryApplication(QApplication& application)
{
    // The language is loaded first. The style sheet is then read from a QRXDialog made for the
    // purpose and destroyed at the end of the statement; building it needs the QApplication to
    // exist already. Set on the application, the sheet reaches every sample made afterwards.
    QRXGlobalConfig::LoadLanguage(application);
    // The library's look lives in the style sheet its dialogs carry.
    application.setStyleSheet(QRXDialog(nullptr).styleSheet());
}
