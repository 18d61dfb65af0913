#include "app/window_library.h"

#include "app/window_main.h"

#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <cstdio>

#if defined(Q_OS_WIN)
#include <windows.h>

#include <iterator>
#elif defined(Q_OS_MACOS)
#include <mach-o/dyld.h>
#endif

namespace norvale {

namespace {

// The executable's own file, without QCoreApplication (the window makes its own
// application object): the system's word for it, not argv[0] and not a search of PATH.
QString executable_path() {
#if defined(Q_OS_WIN)
    wchar_t buffer[32768];
    const DWORD n = GetModuleFileNameW(nullptr, buffer, DWORD(std::size(buffer)));
    if (n == 0 || n == std::size(buffer)) return {};
    return QString::fromWCharArray(buffer, int(n));
#elif defined(Q_OS_MACOS)
    char buffer[4096];
    uint32_t size = sizeof buffer;
    if (_NSGetExecutablePath(buffer, &size) != 0) return {};
    return QFileInfo(QString::fromLocal8Bit(buffer)).canonicalFilePath();
#else
    return QFile::symLinkTarget(QStringLiteral("/proc/self/exe"));
#endif
}

}  // namespace

int run_window(int argc, char** argv, bool (*japanese)()) {
    const QString executable = executable_path();
    // An absolute path: QLibrary then loads that file only, searching no library path.
    const QString path = executable.isEmpty()
                             ? QString()
                             : QDir::cleanPath(QFileInfo(executable).absolutePath() + u'/' +
                                               QStringLiteral(NORVALE_WINDOW_LIBRARY));
    QLibrary library(path);
    const auto entry =
        path.isEmpty()
            ? nullptr
            : reinterpret_cast<norvale_window_entry>(library.resolve(NORVALE_WINDOW_ENTRY));
    if (!entry) {
        QString why = library.errorString();
        if (path.isEmpty()) {
            why = QStringLiteral("/proc/self/exe");
        } else if (!QFileInfo::exists(path)) {
            why = japanese() ? QStringLiteral("%1 がありません").arg(path)
                             : QStringLiteral("%1: no such file").arg(path);
        }
        const QString line =
            japanese()
                ? QStringLiteral("norvale: ウィンドウのライブラリを読み込めません（%1）\n").arg(why)
                : QStringLiteral("norvale: the window's library cannot be loaded (%1)\n").arg(why);
        std::fputs(line.toLocal8Bit().constData(), stderr);
        return 1;
    }
    // Left loaded: the window's objects are gone by now, but Qt's own may still refer to
    // its code until the program ends.
    return entry(argc, argv);
}

}  // namespace norvale
