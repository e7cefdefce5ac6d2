#ifndef CTAVROBOTTOMBAR_H
#define CTAVROBOTTOMBAR_H

#include "ctavrobaseobject.h"

#include <QList>
#include <QWidget>

class CTavroButton;
class CTavroBottomBarPrivate;

// TavroDiag's own bottom bar for its download dialogs and list pages: the
// library's bar with seven slots and a fixed look. Its background is the
// library's image ":/images/bottombar.png".
class CTavroBottomBar : public QWidget, public CTavroBaseObject
{
    Q_OBJECT
public:
    explicit CTavroBottomBar(QWidget* parent);
    virtual ~CTavroBottomBar();

    // Puts the button into slot index; the bar does not lay itself out.
    void AddWidgetToBottomBar(int index, CTavroButton* button);
    void AdjustBottomBar();
    // One entry per slot, index 0 leftmost, null for an empty slot.
    QList<CTavroButton*>& GetBottomBarList();
    // Hides the buttons and empties every slot; the buttons stay children.
    void clearButtomToolBars();
    int GetBottombarAreaWidth() const;
    int GetBottombarSplitNumber() const;

protected:
    CTavroBottomBar(CTavroBottomBarPrivate& dd, QWidget* parent);

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    TAVRO_DECLARE_PRIVATE(CTavroBottomBar)
    Q_DISABLE_COPY(CTavroBottomBar)
};

#endif
