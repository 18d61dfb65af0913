// A small command for the scripts that test the writer from outside (kill trials, a failing
// flush, a failing allocation): writes one page, or one settings file, as the program does.
//   norvale_write_probe page INPUT OUTPUT [as-text]
//   norvale_write_probe settings OUTPUT
//   norvale_write_probe put-back        puts back every page left half written
// Prints "ok", or the prompt text of the failure; exits 0 or 1 (2 for a wrong call).
#include "core/convert/messages.h"
#include "core/output/left_backups.h"
#include "core/output/safe_output.h"
#include "core/page/page_writer.h"

#include <QCoreApplication>
#include <QTextStream>
#include <csignal>

using namespace norvale;

int main(int argc, char** argv) {
    std::signal(SIGXFSZ, SIG_IGN);
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    std::optional<file_error> error;
    const bool as_text = args.size() == 4 && args[3] == "as-text";
    if ((args.size() == 3 || as_text) && args[0] == "page") {
        const std::array<QByteArray, 5> colors = {"CCCC99", "330033", "003333", "336666", "99FFFF"};
        error = write_page(args[1], args[2], html_version::html401, break_kind::markers, colors,
                           page_title::first_line(true), nullptr, nullptr,
                           as_text ? markup_handling::as_text : markup_handling::as_markup);
    } else if (args.size() == 2 && args[0] == "settings") {
        error = save_file(args[1], "\x89\xFC\x8D\x73\x83\x82\x81\x5B\x83\x68:0;\r\n",
                          file_role::settings);
    } else if (args.size() == 1 && args[0] == "put-back") {
        for (const left_backup& left : left_backups()) {
            if (!error) error = put_back(left);
        }
    } else {
        QTextStream(stderr) << "usage: norvale_write_probe page INPUT OUTPUT [as-text] | "
                               "settings OUTPUT | put-back\n";
        return 2;
    }
    QTextStream out(stdout);
    out << (error ? file_error_text(*error) : QStringLiteral("ok")) << '\n';
    return error ? 1 : 0;
}
