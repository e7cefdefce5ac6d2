#ifndef TAVRORESOURCES_H
#define TAVRORESOURCES_H

#include <QByteArray>
#include <QIcon>
#include <QImage>
#include <QString>

// Registers the program's embedded images. The program's code sits in a
// static library, whose resource objects the linker would otherwise drop.
void initTavroResources();

// An embedded image read with the format it is stored in, which must be one
// Qt reads itself (bmp, png): the same pixels Qt's format detection gives,
// without loading every image-format plugin to ask each about the file.
// A null image when it cannot be read as that format.
QImage embeddedImage(const QString& path, const QByteArray& format);

// The program's icon (":/images/tavro.png").
QIcon tavroIcon();

#endif
