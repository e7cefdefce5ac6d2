#ifndef PROFILESOFT_H
#define PROFILESOFT_H

#include <QList>
#include <QString>
#include <QtGlobal>

#include <functional>
#include <memory>
#include <type_traits>

class XmlListReadAhead;

// One "soft" of the software profile "\Update\UpdateProfile.xml": a listed
// diagnostic software with its versions and whether the user ticked it.
// Texts are NUL-terminated UTF-8 in fixed buffers (fill them through
// FixedText); zero-filled when made.
struct ProfileSoft
{
    qint32 softId;
    char softName[260];
    char softPackageID[260];
    char availableVersion[260];
    char currentVersion[260];
    char topVersion[260];
    qint32 type;
    qint32 lang;
    qint32 select; // 1 ticked, 0 not
    char diagVehicleType[260];
    char softApplicableArea[260];
    char softDescription[4096];

    ProfileSoft();
};

static_assert(std::is_trivially_copyable<ProfileSoft>::value, "ProfileSoft is copied as a whole record");

// Writes the whole list as a new profile; 0, or -1 when list is null, path
// is empty or the file cannot be written (it then keeps its content).
int writeUpdateProfileList(const QList<ProfileSoft>* list, const QString& path);

// Appends one record per "soft" of the profile; the list's size afterwards,
// -2 when the file cannot be opened (no profile yet), -1 when list is null,
// path is empty, the file is no well-formed XML or its root is not "profile".
int readUpdateProfileList(QList<ProfileSoft>* list, const QString& path);

// The profile read on a thread of its own from construction on, while the
// caller does other work; readInto gives what readUpdateProfileList gives.
// The thread runs afterwards, when given, once it has read the profile.
class UpdateProfileReadAhead
{
public:
    explicit UpdateProfileReadAhead(const QString& path, std::function<void()> afterwards = nullptr);
    ~UpdateProfileReadAhead();
    UpdateProfileReadAhead(const UpdateProfileReadAhead&) = delete;
    UpdateProfileReadAhead& operator=(const UpdateProfileReadAhead&) = delete;

    // Once only.
    int readInto(QList<ProfileSoft>* list);

private:
    std::unique_ptr<XmlListReadAhead> m_ahead;
};

#endif
