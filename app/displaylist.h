#ifndef DISPLAYLIST_H
#define DISPLAYLIST_H

#include <QDialog>
#include <QModelIndex>
#include <QStringList>

class QRXListView;
class QRXPushButton;
class QStandardItemModel;

// The modal pick list: callers add texts one by one, may pre-select one, run
// exec() and get the chosen row in the order of the added texts, or -1.
// Long lists are paged with an up and a down button.
class DisplayList : public QDialog
{
    Q_OBJECT
public:
    explicit DisplayList(QWidget* parent);
    ~DisplayList() override;

    void addItem(const QString& text);
    // Pre-selects the first row whose text contains text.
    void selectItem(const QString& text);
    void setCurrentRow(int row);
    void clearItems();
    void setItems(const QStringList& texts);

    int selectedRow() const { return m_selected; }
    int currentWidth() const { return m_width; }

    void done(int r) override;
    void reject() override;

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private slots:
    void OnUp();
    void OnDown();
    void OnClose();
    void OnSelect(const QModelIndex& index);

private:
    void init();
    void fillModel();
    void scrollTo(int position);
    int rowHeight() const;

    QRXPushButton* m_up;
    QRXPushButton* m_down;
    QRXPushButton* m_close;
    QRXListView* m_list;
    QStringList m_items;
    int m_pageRows;
    QStandardItemModel* m_model;
    int m_selected;
    int m_minWidth;
    int m_maxWidth;
    int m_width;
    bool m_finishing; // inside done(): the hide it causes must not replace the result
};

#endif
