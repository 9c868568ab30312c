/*
 * Parses the text of a menu template into a tree of items by recursive descent. ParseMenuTemplate
 * starts the parser on the outermost block, and Block reads items until the block closes, calling
 * itself for each popup. Failures pass up as false, with the message kept in the parser, and the
 * caller's list is replaced only when the whole text has parsed.
 */
#include "menu_template.h"

#include "ctl_template_lexer.h"
#include "win/controls.h"

namespace ctl {
namespace {

// Popups nest; a template deeper than this is refused rather than recursed.
constexpr int kMaxDepth = 8;

struct MenuParser : TemplateParser {
  using TemplateParser::TemplateParser;

  bool Open() {
    // Peek leaves a brace in place, so it is consumed below; BEGIN is tried only when there is
    // none.
    if (lex.Peek().kind == TokenKind::Open || lex.TakeWord("BEGIN")) {
      if (lex.Peek().kind == TokenKind::Open) lex.Next();
      return true;
    }
    return Fail("BEGIN expected");
  }

  // Doubles as Block's test before each item, so finding no close is not an error and sets no
  // message.
  bool Close() {
    if (lex.Peek().kind == TokenKind::Close) {
      lex.Next();
      return true;
    }
    return lex.TakeWord("END");
  }

  // Options after an item, each optionally preceded by a comma.
  bool Options(UINT* flags) {
    // Flags are added to those already set, so a popup keeps MF_POPUP. The first word that is not
    // an option is left for Block.
    for (;;) {
      lex.TakeComma();
      if (lex.TakeWord("CHECKED")) *flags |= MF_CHECKED;
      else if (lex.TakeWord("GRAYED")) *flags |= MF_GRAYED;
      else if (lex.TakeWord("INACTIVE")) *flags |= MF_DISABLED;
      else return true;
    }
  }

  bool Block(std::vector<MenuTemplateItem>* items, int depth) {
    // The outermost block has depth 0, so eight nested popups parse and a ninth is refused.
    if (depth > kMaxDepth) return Fail("popups nested too deep");
    if (!Open()) return false;
    for (;;) {
      if (Close()) return true;
      MenuTemplateItem item;
      if (lex.TakeWord("MENUITEM")) {
        if (lex.TakeWord("SEPARATOR")) {
          item.flags = MF_SEPARATOR;
        } else {
          Token text = lex.Next();
          if (text.kind != TokenKind::String) return Fail("item text expected");
          item.text = text.text;
          if (!lex.TakeComma()) return Fail("comma expected after the item text");
          Token id = lex.Next();
          if (id.kind != TokenKind::Number || id.number < 0 || id.number > 0xFFFF)
            return Fail("command id expected (0 to 65535)");
          item.id = UINT(id.number);
          if (!Options(&item.flags)) return false;
        }
      } else if (lex.TakeWord("POPUP")) {
        Token text = lex.Next();
        if (text.kind != TokenKind::String) return Fail("popup text expected");
        item.text = text.text;
        item.flags = MF_POPUP;
        if (!Options(&item.flags)) return false;
        if (!Block(&item.items, depth + 1)) return false;
      } else if (lex.Peek().kind == TokenKind::End) {
        return Fail("END expected before the end of the text");
      } else {
        return Fail("MENUITEM, POPUP or END expected");
      }
      items->push_back(std::move(item));
    }
  }
};

}  // namespace

bool ParseMenuTemplate(std::string_view text, std::vector<MenuTemplateItem>* items, std::string* error) {
  MenuParser p(text);
  // The leading MENU word is optional, so its result is ignored.
  p.lex.TakeWord("MENU");
  std::vector<MenuTemplateItem> parsed;
  bool ok = p.Block(&parsed, 0);
  if (ok && p.lex.Peek().kind != TokenKind::End) ok = p.Fail("text after the final END");
  if (!ok) {
    // Callers that need no message pass null, as LoadMenuA does.
    if (error) *error = p.error;
    return false;
  }
  *items = std::move(parsed);
  return true;
}

}  // namespace ctl
