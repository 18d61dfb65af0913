#include "core/convert/paths.h"

namespace norvale {

namespace {

// Position (from 0) of the last c at index 1 or later for which is_match holds, or 0.
template <class Match>
qsizetype last_from_second(const QString& s, Match is_match) {
    for (qsizetype i = s.size() - 1; i >= 1; --i) {
        if (is_match(s[i])) return i;
    }
    return 0;
}

}  // namespace

bool is_path_separator(QChar c) {
#ifdef Q_OS_WIN
    return c == u'\\' || c == u'/';
#else
    return c == u'/';
#endif
}

QString folder_of(const QString& path) {
    return path.left(last_from_second(path, is_path_separator) + 1);
}

QString derive_output_path(const QString& path) {
    if (path.isEmpty()) return {};
    const QString folder = folder_of(path);
    const QString name = path.mid(folder.size());
    const qsizetype dot = last_from_second(name, [](QChar c) { return c == u'.'; });
    return folder + name.left(dot) + QStringLiteral(".htm");
}

}  // namespace norvale
