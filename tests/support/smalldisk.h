#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <sys/mount.h>

namespace zarntest {

// A tmpfs of 64 KiB mounted at `dir` (made if missing), so that a write
// runs out of space for real. Needs the right to mount; ok() tells.
// `options` are extra mount options such as "mode=0755".
class SmallDisk {
public:
    explicit SmallDisk(QString dir, const QByteArray& options = {})
        : m_dir(std::move(dir))
    {
        QDir().mkpath(m_dir);
        const QByteArray all = options.isEmpty() ? QByteArray("size=64k") : "size=64k," + options;
        m_ok = ::mount("tmpfs", QFile::encodeName(m_dir).constData(), "tmpfs", 0, all.constData()) == 0;
    }
    ~SmallDisk()
    {
        if (m_ok)
            ::umount2(QFile::encodeName(m_dir).constData(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;
    bool ok() const { return m_ok; }

    // Takes every free page, so that any file growing past its own fails.
    void fill() const
    {
        QFile filler(m_dir + QStringLiteral("/filler"));
        if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            return;
        const QByteArray page(4096, 'f');
        while (filler.write(page) == page.size()) { }
    }

private:
    QString m_dir;
    bool m_ok = false;
};

} // namespace zarntest
