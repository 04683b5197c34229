// SPDX-License-Identifier: GPL-3.0-or-later
#include "voice/voice_commands.h"

#include <initializer_list>

namespace orvela {

namespace {

// Turns a recognised French phrase into an action in two steps that keep no state between calls.
// extract_wake_command() cuts off the wake word and gives the rest in lower case;
// voice_action_for_command() tries that text against a list of rules and returns at the first hit.
// The order of the rules is therefore part of the vocabulary. Most rules go through
// contains_any(), which finds a word anywhere in the text, even inside a longer word, and compares
// case-sensitively.
bool contains_any(const QString& text, std::initializer_list<const char16_t*> words)
{
    for (const char16_t* word : words) {
        if (text.contains(QString::fromUtf16(word))) {
            return true;
        }
    }
    return false;
}

VoiceAction action(VoiceAction::Kind kind, const QString& argument = QString(), bool open_shorts = false)
{
    return VoiceAction{kind, argument, open_shorts};
}

} // namespace

const QStringList& WAKE_VARIANTS()
{
    // Built on the first call and kept until the program ends, so the returned reference may be
    // held.
    static const QStringList variants{
        QStringLiteral("orvela"), QStringLiteral("orvla"),   QStringLiteral("orvea"),
        QStringLiteral("orvala"), QStringLiteral("orvelja"), QStringLiteral("orvéla"),
        QStringLiteral("orvëa"),  QStringLiteral("orvéa"),
    };
    return variants;
}

std::optional<QString> extract_wake_command(const QString& phrase, const QStringList& wake_variants)
{
    // The comparison below is case-sensitive, so the entries of wake_variants must be in lower
    // case.
    const QString text = phrase.toLower().trimmed();
    for (const QString& form : wake_variants) {
        if (text == form) {
            return QString();
        }
        // The space keeps longer words out: "orvela pause" gives "pause", while "orvelas pause"
        // gives no value.
        if (text.startsWith(form + QLatin1Char(' '))) {
            return text.mid(form.size() + 1).trimmed();
        }
    }
    return std::nullopt;
}

VoiceAction voice_action_for_command(const QString& command)
{
    using Kind = VoiceAction::Kind;
    const QString& c = command;

    if (contains_any(c, {u"pause", u"pose"})) {
        return action(Kind::Pause);
    }
    // "tout" turns this rule off, and such a command goes on to the rules below.
    if (contains_any(c, {u"lecture", u"lis", u"joue", u"play", u"reprends", u"reprendre"}) &&
        !c.contains(QStringLiteral("tout"))) {
        return action(Kind::Play);
    }
    // Matching is exact about accents, so both spellings have to be listed.
    if (contains_any(c, {u"stop", u"arrête", u"arrete", u"stoppe"})) {
        return action(Kind::Stop);
    }
    if (contains_any(c, {u"suivant", u"suivante", u"prochain", u"prochaine", u"next"})) {
        return action(Kind::Next);
    }
    if (contains_any(c, {u"précédent", u"precedent", u"avant", u"retour", u"previous"})) {
        return action(Kind::Previous);
    }
    // Must come before the fullscreen rule: "quitte plein écran" also contains "plein écran".
    if (contains_any(
            c, {u"quitte plein écran", u"quitter plein écran", u"sort plein écran", u"sort plein ecran"})) {
        return action(Kind::ExitFullscreen);
    }
    if (contains_any(c, {u"plein écran", u"plein ecran", u"fullscreen"})) {
        return action(Kind::Fullscreen);
    }
    // Tested before the filters so that the query may hold their words: "cherche un film" searches
    // for "un film". The prefix needs its space, so "cherche" alone does not match here.
    for (const char16_t* prefix : {u"cherche ", u"recherche ", u"trouve "}) {
        const QString p = QString::fromUtf16(prefix);
        if (c.startsWith(p)) {
            return action(Kind::Search, c.mid(p.size()).trimmed());
        }
    }
    if (contains_any(c, {u"efface recherche", u"annule recherche"})) {
        return action(Kind::ClearSearch);
    }
    if (c.contains(QStringLiteral("accueil"))) {
        return action(Kind::Filter, QStringLiteral("all"));
    }
    // Reached only when no player word matched: "continuer" selects the filter, "continuer la
    // lecture" has already returned Play.
    if (contains_any(c, {u"continuer", u"continue"})) {
        return action(Kind::Filter, QStringLiteral("continue"));
    }
    if (contains_any(c, {u"récent", u"recent"})) {
        return action(Kind::Filter, QStringLiteral("recent"));
    }
    if (c.contains(QStringLiteral("favori"))) {
        return action(Kind::Filter, QStringLiteral("favorites"));
    }
    if (contains_any(c, {u"non vu", u"non vus"})) {
        return action(Kind::Filter, QStringLiteral("unwatched"));
    }
    if (c.contains(QStringLiteral("film"))) {
        return action(Kind::Filter, QStringLiteral("films"));
    }
    if (contains_any(c, {u"série", u"serie"})) {
        return action(Kind::Filter, QStringLiteral("series"));
    }
    if (c.contains(QStringLiteral("short"))) {
        // "les shorts" only sets the filter; "ouvre les shorts" also sets open_shorts_mode.
        return action(Kind::Filter, QStringLiteral("shorts"), contains_any(c, {u"mode", u"lance", u"ouvre"}));
    }
    if (c.contains(QStringLiteral("diagnostic"))) {
        return action(Kind::Diagnose);
    }
    if (c.contains(QStringLiteral("dossier"))) {
        return action(Kind::OpenFolder);
    }
    if (contains_any(c, {u"externe", u"vlc"})) {
        return action(Kind::OpenExternal);
    }
    return action(Kind::NotRecognised);
}

} // namespace orvela
