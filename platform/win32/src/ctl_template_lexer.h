// Tokens of the text templates for menus and dialogs under resources/.
//
// Both formats follow the resource-script habits: keywords, numbers (decimal
// or 0x hex, with an optional minus), quoted strings with C escapes (\t, \n,
// \\, \") and "" for one quote, the punctuation , | { }, and comments from //
// or # to the end of the line. BEGIN/END and { } are interchangeable.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace ctl {

enum class TokenKind { End, Word, Number, String, Comma, Bar, Open, Close, Bad };

struct Token {
  TokenKind kind = TokenKind::End;
  std::string text;  // word or string contents
  int64_t number = 0;
  int line = 1;
};

class TemplateLexer {
 public:
  explicit TemplateLexer(std::string_view text) : text_(text) {}

  // The next token without consuming it.
  const Token& Peek();
  Token Next();
  // Consumes the next token when it is the keyword `word` (case-insensitive).
  bool TakeWord(std::string_view word);
  bool TakeComma();
  // Where an error is reported: the token looked at but refused, else the
  // token read last.
  int Line() const { return peeked_ ? next_.line : last_line_; }

 private:
  Token Scan();
  bool AtEnd() const { return pos_ >= text_.size(); }
  char Get() { return AtEnd() ? '\0' : text_[pos_++]; }
  char Look(size_t ahead = 0) const {
    return pos_ + ahead < text_.size() ? text_[pos_ + ahead] : '\0';
  }

  std::string_view text_;
  size_t pos_ = 0;
  int line_ = 1;
  int last_line_ = 1;
  bool peeked_ = false;
  Token next_;
};

bool EqualsNoCase(std::string_view a, std::string_view b);

// What both template parsers share: the lexer and the first error, with the
// line it was found on.
struct TemplateParser {
  explicit TemplateParser(std::string_view text) : lex(text) {}
  bool Fail(const std::string& what) {
    if (error.empty()) error = "line " + std::to_string(lex.Line()) + ": " + what;
    return false;
  }
  TemplateLexer lex;
  std::string error;
};

}  // namespace ctl
