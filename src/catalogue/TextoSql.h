#pragma once
// An SQL text read as the database layer's tokens, for the routines that take statements and
// dictionary texts apart.

#include "platform/db/SqlParams.h"

#include <QString>
#include <QStringList>
#include <QStringView>

#include <algorithm>
#include <cstdint>
#include <vector>

class TTextoSql
{
public:
    using TToken = db::TSqlToken;

    explicit TTextoSql(QString texto) : texto_(std::move(texto)), tokens_(db::SqlTokens(texto_)) {}

    const QString& Texto() const { return texto_; }
    const std::vector<TToken>& Tokens() const { return tokens_; }
    size_t Cantidad() const { return tokens_.size(); }
    const TToken& operator[](size_t i) const { return tokens_[i]; }
    QStringView Token(const TToken& t) const { return QStringView(texto_).mid(t.start, t.length); }
    QStringView Token(size_t i) const { return Token(tokens_[i]); }

    bool EsPalabra(size_t i, QLatin1String palabra) const
    {
        return i < tokens_.size() && tokens_[i].kind == TToken::word &&
               Token(i).compare(palabra, Qt::CaseInsensitive) == 0;
    }
    bool EsPalabraDe(size_t i, std::initializer_list<const char*> palabras) const
    {
        return std::any_of(palabras.begin(), palabras.end(),
                           [&](const char* p) { return EsPalabra(i, QLatin1String(p)); });
    }
    bool EsSimbolo(size_t i, char c) const
    {
        return i < tokens_.size() && tokens_[i].kind == TToken::symbol &&
               texto_[tokens_[i].start] == QLatin1Char(c);
    }
    // A name: a word that is not a number or a parameter, or a name in double quotes.
    bool EsNombre(size_t i) const
    {
        if (i >= tokens_.size()) return false;
        const TToken& t = tokens_[i];
        if (t.kind == TToken::quoted) return texto_[t.start] == QLatin1Char('"');
        return t.kind == TToken::word && !texto_[t.start].isDigit() && !Token(t).contains(QLatin1Char('$'));
    }
    // A name as the database folds it: unquoted in lower case, quoted without its quotes.
    QString Nombre(size_t i) const
    {
        const QStringView t = Token(i);
        if (tokens_[i].kind == TToken::quoted) return t.mid(1, t.size() - 2).toString();
        return t.toString().toLower();
    }

    // Text the tokens leave out is a comment.
    bool TieneComentario() const
    {
        qsizetype desde = 0;
        for (const TToken& t : tokens_) {
            if (!QStringView(texto_).mid(desde, t.start - desde).trimmed().isEmpty()) return true;
            desde = t.start + t.length;
        }
        return !QStringView(texto_).mid(desde).trimmed().isEmpty();
    }
    // Tokens [desde, hasta) with the words in lower case and one blank between tokens: two texts
    // of the same meaning give the same key.
    QString Clave(size_t desde = 0, size_t hasta = SIZE_MAX) const
    {
        QStringList partes;
        for (size_t i = desde; i < std::min(hasta, tokens_.size()); ++i)
            partes << (tokens_[i].kind == TToken::word ? Token(i).toString().toLower()
                                                       : Token(i).toString());
        return partes.join(QLatin1Char(' '));
    }
    // The text of tokens [desde, hasta), as written.
    QString Trozo(size_t desde, size_t hasta) const
    {
        if (desde >= hasta) return {};
        const TToken& a = tokens_[desde];
        const TToken& b = tokens_[hasta - 1];
        return texto_.mid(a.start, b.start + b.length - a.start);
    }

private:
    QString texto_;
    std::vector<TToken> tokens_;
};
