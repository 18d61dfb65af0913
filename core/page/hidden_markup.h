// Markup in a text that the browser would hide: a < that starts no tag of the page's
// flavour (<info@example.jp>, #include <stdio.h>), or in XHTML an & that starts no
// reference. Such words vanish from the page when the text is copied as markup.
#pragma once

#include "core/page/page_template.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <optional>

namespace norvale {

struct hidden_markup {
    qint64 line = 0;         // counted from 1
    QString text;            // from the < or & to the next > on the line, at most a few words
    bool reference = false;  // an & in XHTML
};

// Follows the text of a page as it is built, in chunks split anywhere, in the flavour's
// charset (whose <, > and & are never part of a multibyte character), and keeps the first
// place where markup would be hidden.
class hidden_markup_finder {
public:
    explicit hidden_markup_finder(html_version flavour);

    void feed(QByteArrayView chunk);
    // The first place, once the text has ended.
    std::optional<hidden_markup> finish();

private:
    void step(unsigned char b);
    const unsigned char* skip_plain(const unsigned char* p, const unsigned char* end,
                                    bool references);
    void judge_name();
    void found(bool reference);

    enum class state { text, after_lt, after_slash, name, after_amp, entity, number, hex, capture };
    html_version flavour_;
    state state_ = state::text;
    qint64 line_ = 1;
    bool cr_ = false;     // the byte before was CR: an LF now ends no further line
    QByteArray name_;     // the tag's name so far
    QByteArray snippet_;  // the bytes from the < or & on
    std::optional<hidden_markup> first_;
    bool capturing_reference_ = false;
};

}  // namespace norvale
