#ifndef DIAGFAILURE_H
#define DIAGFAILURE_H

#include <QString>

// What the list page does about a failed diagnostic query: which box it
// shows, what becomes of the account's serial number and whether it refreshes
// or goes back to the login page. Decided apart from the page so that every
// outcome can be checked without a box.
struct DiagFailure
{
    enum Box { NoBox, CriticalBox, WarningBox };
    enum Serial { KeepSerial, EmptySerial, SerialFromMessage };
    enum Then { StayOnPage, RefreshPage, LogOff };

    Box box = NoBox;
    const char* text = nullptr; // source text, translated in "tavroupdate"
    Serial serial = KeepSerial;
    Then then = StayOnPage;
    bool serialReset = false;   // a "664": counts one more reset of the page

    // error: the call's result (0, -1 end of input or time-out, 12 SOAP fault,
    // 20 a reply refused as too much, 28 TCP error, -2 signing failed,
    // anything else); code: the reply's result
    // code; serialResetCount: "664" replies this page has had before.
    static DiagFailure decide(int error, const QString& code, int serialResetCount);
};

#endif
