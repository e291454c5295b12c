#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

namespace zarntest {

// A scratch folder per test; removed with the object.
class TempDir {
public:
    TempDir();
    QString path() const { return m_dir.path(); }
    QString file(const QString& name) const;
    QString write(const QString& name, const QByteArray& bytes) const;
    static QByteArray read(const QString& path);

private:
    QTemporaryDir m_dir;
};

// A program folder with the help file the main window looks for at start.
class ProgramDir : public TempDir {
public:
    ProgramDir();
};

QString testData(const QString& relative);

} // namespace zarntest
