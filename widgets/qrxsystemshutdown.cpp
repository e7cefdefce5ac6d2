/*
 * Builds the dialog that offers power off, restart or cancel, titled with a version read from a
 * settings file, and ends it with that choice as the result code. Both constructors run the
 * private init, which fixes the geometry, hides the bottom strip and puts three image buttons in
 * one evenly spaced row in the content box. Each button's click slot calls done with its Result
 * value, so exec() returns 0, 1 or 2.
 */
#include "qrxsystemshutdown.h"
#include "qrxsystemshutdown_p.h"

#include "installroottrust.h"
#include "qrxbutton.h"
#include "qrxsettings.h"
#include "winpath.h"

#include <QBoxLayout>
#include <QCoreApplication>

namespace {

// Images come from the resource path built from the name, e.g. "shutdown_reboot" gives
// ":/images/shutdown_reboot_normal.png" and "..._press.png".
QRXButton* imageButton(QWidget* parent, const char* image, const QString& text)
{
    QRXButton* button = new QRXButton(parent);
    button->SetButtonType(QRXButton::MixPattern);
    const QString base = QStringLiteral(":/images/") + QLatin1String(image);
    button->SetNormalImage(QIcon(base + QStringLiteral("_normal.png")));
    button->SetPressedImage(QIcon(base + QStringLiteral("_press.png")));
    button->SetText(text);
    // The button's current height becomes its minimum, so the row layout cannot squeeze it
    // shorter.
    button->setMinimumHeight(button->height());
    return button;
}

} // namespace

QRXSystemShutdownPrivate::QRXSystemShutdownPrivate() = default;

QRXSystemShutdownPrivate::~QRXSystemShutdownPrivate() = default;

void QRXSystemShutdownPrivate::init()
{
    QRX_Q(QRXSystemShutdown);
    // The dialog sits at the parent's origin with a fixed 606 by 193 size.
    q->setGeometry(0, 0, 606, 193);

    // The version file lies in the install root unless mapped elsewhere:
    // a refused root is not read.
    const QString versionFile = QStringLiteral("C:\\Version.txt");
    const QString version = InstallRootTrust::mayRead(WinPath::toNative(versionFile))
                                ? QRXSettings::GetStringOf(versionFile, QStringLiteral("Version"), QStringLiteral("Version"))
                                : QString();
    // Translated caption, three spaces, then the version, which is empty when the file was not
    // read.
    q->setWindowTitle(QCoreApplication::translate("public", "关机选项") + QStringLiteral("   ") + version);

    QRXButton* powerOff = imageButton(q, "shutdown_poweroff", QCoreApplication::translate("public", "关机"));
    QRXButton* reboot = imageButton(q, "shutdown_reboot", QCoreApplication::translate("public", "重启"));
    QRXButton* cancel = imageButton(q, "shutdown_cancel", QCoreApplication::translate("public", "取消"));

    QWidget* strip = q->GetBottomWidgetBox();
    // Zero size and hidden, so the strip takes no room below the buttons.
    strip->resize(0, 0);
    strip->hide();

    // The row is added only when the content box is laid out vertically; otherwise the buttons
    // stay unplaced children of the dialog.
    if (QVBoxLayout* content = qobject_cast<QVBoxLayout*>(q->GetContentWidgetBox()->layout())) {
        QHBoxLayout* row = new QHBoxLayout;
        row->setContentsMargins(0, 0, 0, 0);
        // Four stretches around and between the buttons share the spare width, centring the three
        // buttons with even gaps.
        row->addStretch(0);
        row->addWidget(powerOff);
        row->addStretch(0);
        row->addWidget(reboot);
        row->addStretch(0);
        row->addWidget(cancel);
        row->addStretch(0);
        content->addLayout(row);
    }

    QObject::connect(powerOff, &QRXButton::clicked, q, &QRXSystemShutdown::OnShutdwonClicked);
    QObject::connect(reboot, &QRXButton::clicked, q, &QRXSystemShutdown::OnRebootClicked);
    QObject::connect(cancel, &QRXButton::clicked, q, &QRXSystemShutdown::OnCancelClicked);
}

// The protected overload lets a subclass supply its own private object; either way init runs once
// the base dialog exists.
QRXSystemShutdown::QRXSystemShutdown(QWidget* parent)
    : QRXDialog(*new QRXSystemShutdownPrivate, parent)
{
    qrx_d_func()->init();
}

QRXSystemShutdown::QRXSystemShutdown(QRXSystemShutdownPrivate& dd, QWidget* parent)
    : QRXDialog(dd, parent)
{
    qrx_d_func()->init();
}

QRXSystemShutdown::~QRXSystemShutdown() = default;

void QRXSystemShutdown::OnShutdwonClicked()
{
    // Closes the dialog so exec() returns 0.
    done(PowerOff);
}

void QRXSystemShutdown::OnRebootClicked()
{
    done(Restart);
}

void QRXSystemShutdown::OnCancelClicked()
{
    done(Cancel);
}
