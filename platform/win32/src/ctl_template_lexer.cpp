/*
 * Turns template text into tokens, one at a time, with one token of lookahead. Peek scans once and
 * keeps the result until Next hands it out; TakeWord and TakeComma consume it only on a match, so
 * a parser can try alternatives in turn. Malformed input comes back as a Bad token rather than an
 * exception.
 */
#include "ctl_template_lexer.h"

#include <cctype>

namespace ctl {

bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

// The reference points at the one lookahead slot, so the next scan overwrites what it shows; copy
// the token to keep it longer.
const Token& TemplateLexer::Peek() {
  if (!peeked_) {
    next_ = Scan();
    peeked_ = true;
  }
  return next_;
}

Token TemplateLexer::Next() {
  Peek();
  peeked_ = false;
  last_line_ = next_.line;
  return next_;
}

bool TemplateLexer::TakeWord(std::string_view word) {
  const Token& t = Peek();
  if (t.kind == TokenKind::Word && EqualsNoCase(t.text, word)) {
    Next();
    return true;
  }
  return false;
}

bool TemplateLexer::TakeComma() {
  if (Peek().kind != TokenKind::Comma) return false;
  Next();
  return true;
}

Token TemplateLexer::Scan() {
  // Blanks and comments.
  for (;;) {
    char c = Look();
    if (c == '\n') {
      ++line_;
      ++pos_;
    } else if (c == ' ' || c == '\t' || c == '\r') {
      ++pos_;
    } else if (c == '#' || (c == '/' && Look(1) == '/')) {
      while (!AtEnd() && Look() != '\n') ++pos_;
    } else {
      break;
    }
  }
  Token t;
  // Taken after the blanks are skipped, so it is the line where the token starts.
  t.line = line_;
  // The token is still of kind End here, and further calls at the end of the text return End
  // again.
  if (AtEnd()) return t;
  char c = Get();
  switch (c) {
    case ',': t.kind = TokenKind::Comma; return t;
    case '|': t.kind = TokenKind::Bar; return t;
    case '{': t.kind = TokenKind::Open; return t;
    case '}': t.kind = TokenKind::Close; return t;
    default: break;
  }
  if (c == '"') {
    t.kind = TokenKind::String;
    for (;;) {
      // The newline is left unread, so the next scan still counts it.
      if (AtEnd() || Look() == '\n') {
        t.kind = TokenKind::Bad;  // unterminated string
        return t;
      }
      char s = Get();
      if (s == '"') {
        // So "a""b" gives the single text a"b.
        if (Look() == '"') {  // "" is one quote
          t.text += Get();
          continue;
        }
        return t;
      }
      if (s == '\\') {
        char e = Get();
        switch (e) {
          case 't': t.text += '\t'; break;
          case 'n': t.text += '\n'; break;
          case '\\': t.text += '\\'; break;
          case '"': t.text += '"'; break;
          default: t.kind = TokenKind::Bad; return t;
        }
        continue;
      }
      t.text += s;
    }
  }
  bool negative = false;
  // A minus counts only with a digit right behind it; otherwise it ends up as a Bad token.
  if (c == '-' && std::isdigit(static_cast<unsigned char>(Look()))) {
    negative = true;
    c = Get();
  }
  if (std::isdigit(static_cast<unsigned char>(c))) {
    t.kind = TokenKind::Number;
    int base = 10;
    if (c == '0' && (Look() == 'x' || Look() == 'X')) {
      base = 16;
      ++pos_;
      c = Get();
    }
    int64_t v = 0;
    bool any = false;
    for (;;) {
      int digit = -1;
      unsigned char u = static_cast<unsigned char>(c);
      if (std::isdigit(u)) digit = c - '0';
      else if (base == 16 && std::isxdigit(u)) digit = std::tolower(u) - 'a' + 10;
      if (digit < 0 || digit >= base) break;
      v = v * base + digit;
      any = true;
      // Checking after every digit also keeps v far from overflowing 64 bits, however long the
      // digit run is.
      if (v > 0xFFFFFFFFll) {  // no template value needs more than 32 bits
        t.kind = TokenKind::Bad;
        return t;
      }
      c = Get();
    }
    // For "12," the loop has already read the comma, so it steps back; at the end of the text Get
    // did not move, and neither does this.
    if (c != '\0') --pos_;  // give back the character that ended the number
    // Catches "0x" with no hex digit after it.
    if (!any) t.kind = TokenKind::Bad;
    // A trailing L (long) is accepted as resource scripts write it.
    if (Look() == 'L' || Look() == 'l') ++pos_;
    // Makes "12ab" one Bad token instead of a number followed by a word.
    if (std::isalpha(static_cast<unsigned char>(Look())) || Look() == '_') t.kind = TokenKind::Bad;
    t.number = negative ? -v : v;
    return t;
  }
  if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
    t.kind = TokenKind::Word;
    t.text += c;
    while (std::isalnum(static_cast<unsigned char>(Look())) || Look() == '_') t.text += Get();
    return t;
  }
  t.kind = TokenKind::Bad;
  t.text = c;
  return t;
}

}  // namespace ctl
