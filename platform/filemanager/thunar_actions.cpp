#include "platform/filemanager/thunar_actions.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <climits>
#include <memory>
#include <optional>

namespace kv {

namespace {

struct DocumentFree {
  void operator()(xmlDoc* document) const { xmlFreeDoc(document); }
};
using Document = std::unique_ptr<xmlDoc, DocumentFree>;

// What libxml2 says of a broken file goes nowhere: the caller says it once.
void Silent(void*, const char*, ...) {}

const xmlChar* X(const char* text) { return reinterpret_cast<const xmlChar*>(text); }

bool Named(const xmlNode* node, const char* name) {
  return node->type == XML_ELEMENT_NODE && xmlStrcmp(node->name, X(name)) == 0;
}

std::string TextOf(xmlNode* node) {
  xmlChar* content = xmlNodeGetContent(node);
  std::string text = content ? reinterpret_cast<const char*>(content) : "";
  xmlFree(content);
  return text;
}

bool IsOurs(xmlNode* action, const std::string& uniqueId) {
  for (xmlNode* child = action->children; child; child = child->next)
    if (Named(child, "unique-id") && TextOf(child) == uniqueId) return true;
  return false;
}

// Adds <name>text</name> below `parent` (the text escaped by libxml2), on a
// line of its own as Thunar writes its file.
void AddChild(xmlNode* parent, const char* name, const std::string& text) {
  xmlAddChild(parent, xmlNewText(X("\n\t")));
  xmlNode* child = xmlNewChild(parent, nullptr, X(name), nullptr);
  if (!text.empty()) xmlAddChild(child, xmlNewText(X(text.c_str())));
}

// What a written file must keep: the <action> children of the root, and all
// the text below it.
struct Kept {
  int Actions = 0;
  std::string Text;
  bool operator==(const Kept&) const = default;
};

Kept KeptOf(xmlNode* root) {
  Kept kept{0, TextOf(root)};
  for (xmlNode* child = root->children; child; child = child->next) kept.Actions += Named(child, "action") ? 1 : 0;
  return kept;
}

std::optional<Kept> KeptIn(const std::string& text) {
  Document document(xmlReadMemory(text.data(), static_cast<int>(text.size()), "uca.xml", nullptr,
                                  XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
  xmlNode* root = document ? xmlDocGetRootElement(document.get()) : nullptr;
  if (root == nullptr) return std::nullopt;
  return KeptOf(root);
}

xmlNode* NewAction(const ThunarAction& action) {
  xmlNode* node = xmlNewNode(nullptr, X("action"));
  AddChild(node, "icon", action.Icon);
  AddChild(node, "name", action.Name);
  AddChild(node, "submenu", "");
  AddChild(node, "unique-id", action.UniqueId);
  AddChild(node, "command", action.Command);
  AddChild(node, "description", action.Description);
  AddChild(node, "range", "");
  AddChild(node, "patterns", "*");
  // Every kind of file, and folders.
  for (const char* kind : {"directories", "audio-files", "image-files", "other-files", "text-files", "video-files"})
    AddChild(node, kind, "");
  xmlAddChild(node, xmlNewText(X("\n")));
  return node;
}

}  // namespace

std::string ShellQuote(std::string_view text) {
  std::string out = "'";
  for (const char c : text) {
    if (c == '\'')
      out += "'\\''";
    else
      out += c;
  }
  return out + "'";
}

MergedThunarActions MergeThunarAction(const std::optional<std::string_view>& existing, const ThunarAction& action) {
  xmlSetGenericErrorFunc(nullptr, Silent);
  Document document;
  if (existing) {
    if (existing->size() > INT_MAX) return {std::nullopt, "the file is too large"};
    // No network, no entities expanded, no DTD loaded: the file is data only.
    document.reset(xmlReadMemory(existing->data(), static_cast<int>(existing->size()), "uca.xml", nullptr,
                                 XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
    if (!document) return {std::nullopt, "it is not well-formed XML"};
  } else {
    document.reset(xmlNewDoc(X("1.0")));
    xmlDocSetRootElement(document.get(), xmlNewNode(nullptr, X("actions")));
  }
  xmlNode* root = xmlDocGetRootElement(document.get());
  if (root == nullptr || !Named(root, "actions")) return {std::nullopt, "its root element is not <actions>"};

  for (xmlNode* child = root->children; child;) {
    xmlNode* next = child->next;
    if (Named(child, "action") && IsOurs(child, action.UniqueId)) {
      // The line break put before it goes with it, so replacing adds no
      // blank lines; the user's own spacing stays.
      if (xmlNode* before = child->prev; before && before->type == XML_TEXT_NODE) {
        std::string text = TextOf(before);
        if (text.ends_with('\n')) {
          text.pop_back();
          if (text.empty()) {
            xmlUnlinkNode(before);
            xmlFreeNode(before);
          } else {
            xmlNodeSetContent(before, X(text.c_str()));
          }
        }
      }
      xmlUnlinkNode(child);
      xmlFreeNode(child);
    }
    child = next;
  }
  // After the last action, before the closing tag's line break when there is one.
  xmlNode* ours = NewAction(action);
  if (xmlNode* last = root->last; last && last->type == XML_TEXT_NODE && xmlIsBlankNode(last)) {
    xmlAddPrevSibling(last, ours);
    xmlAddPrevSibling(ours, xmlNewText(X("\n")));
  } else {
    xmlAddChild(root, xmlNewText(X("\n")));
    xmlAddChild(root, ours);
    xmlAddChild(root, xmlNewText(X("\n")));
  }

  const Kept kept = KeptOf(root);
  xmlChar* bytes = nullptr;
  int size = 0;
  xmlDocDumpFormatMemoryEnc(document.get(), &bytes, &size, "UTF-8", 0);
  if (bytes == nullptr) return {std::nullopt, "it could not be written out"};
  std::string text(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(size));
  xmlFree(bytes);
  // What is written must hold every action and all the text: a text
  // that could not be written out whole (libxml2 skips what it cannot
  // encode) is never put in place of the user's file.
  if (KeptIn(text) != kept) return {std::nullopt, "it could not be written out whole"};
  return {std::move(text), {}};
}

}  // namespace kv
