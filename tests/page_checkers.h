// The validators each flavour is checked with, run offline: the Nu Html Checker for
// HTML5, xmllint for XHTML 1.0 and onsgmls for HTML 4.01 (tools/setup installs them).
#pragma once

#include "core/page/page_template.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

namespace norvale::testing {

// What the checker of mode says about the pages at paths: empty when they are valid
// (for HTML5: no error and no warning either), else its messages.
inline QString checker_complaints(html_version mode, const QStringList& paths) {
    QProcess check;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    QString program;
    QStringList arguments;
    switch (mode) {
        case html_version::html5:
            program = QStringLiteral("java");
            arguments = {"-jar", QStringLiteral(NORVALE_VNU_JAR), "--Werror", "--format", "gnu"};
            if (!QFile::exists(QStringLiteral(NORVALE_VNU_JAR))) {
                return QStringLiteral(NORVALE_VNU_JAR " is missing: tools/setup installs it");
            }
            break;
        case html_version::xhtml10:
            program = QStringLiteral("xmllint");
            arguments = {"--noout", "--valid", "--nonet"};
            break;
        case html_version::html401:
            program = QStringLiteral("onsgmls");
            arguments = {"-s", "-c", "/usr/share/xml/w3c-sgml-lib/schema/dtd/sgml.soc"};
            env.insert("SP_CHARSET_FIXED", "YES");
            env.insert("SP_ENCODING", "sjis");
            break;
    }
    if (QStandardPaths::findExecutable(program).isEmpty()) {
        return program + QStringLiteral(" is missing: tools/setup installs it");
    }
    check.setProcessEnvironment(env);
    check.start(program, arguments + paths);
    if (!check.waitForFinished(120000)) return program + QStringLiteral(" did not finish");
    const QString said =
        QString::fromUtf8(check.readAllStandardError() + check.readAllStandardOutput());
    if (check.exitCode() != 0 || !said.trimmed().isEmpty()) {
        return said.isEmpty() ? program + QStringLiteral(" failed") : said;
    }
    return {};
}

}  // namespace norvale::testing
