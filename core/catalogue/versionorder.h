#ifndef VERSIONORDER_H
#define VERSIONORDER_H

#include <QString>

// The one order of version texts in the catalogue and the download step.
// Both texts are upper-cased; runs of ASCII digits compare as numbers, all
// other characters by their UTF-16 code. Where every digit run has the same
// width on both sides this is plain text order; otherwise it is the true
// order: "V10.00" > "V9.00", "V1.10" > "V1.9". An empty text is below every
// other text. Texts equal as numbers but written differently ("V1.01" and
// "V1.1") are ordered by their upper-cased text, so the order is total.
//
// Returns < 0, 0 or > 0.
int compareVersions(const QString& a, const QString& b);

inline bool versionLess(const QString& a, const QString& b)
{
    return compareVersions(a, b) < 0;
}

#endif
