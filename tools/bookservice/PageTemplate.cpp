/*
 * Fills a page template from JSON data. renderInto() copies plain text and acts on each tag in
 * turn; blocks and partials call it again on their own text, all appending to one output. Names
 * are looked up through a stack of scopes, innermost first, which a block extends for its content
 * and restores afterwards. A name that is not found prints nothing and counts as false, so missing
 * data does not stop a page.
 */
#include "tools/bookservice/PageTemplate.h"

#include "tools/standin/Html.h"

#include <vector>

namespace bookservice {

namespace {

    using foundation::Value;
    using Scopes = std::vector<const Value*>;

    // "items.0.title" goes to the "items" key, then element 0, then its "title". One missing step
    // gives null, not a partial result.
    const Value* lookupIn(const Value& scope, std::string_view name)
    {
        if (name == ".")
            return &scope;
        const Value* current = &scope;
        while (!name.empty()) {
            const auto dot = name.find('.');
            const std::string part(name.substr(0, dot));
            // At most 8 digits keep std::stoul within range; a longer number falls through and is
            // not found.
            if (current->is_array() && !part.empty()
                && part.find_first_not_of("0123456789") == std::string::npos && part.size() < 9) {
                const size_t index = std::stoul(part);
                if (index >= current->size())
                    return nullptr;
                current = &(*current)[index];
            } else if (current->is_object() && current->contains(part)) {
                current = &(*current)[part];
            } else {
                return nullptr;
            }
            name = dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
        }
        return current;
    }

    // A key found with a null value still ends the search, so an inner null hides an outer value.
    const Value* lookup(const Scopes& scopes, std::string_view name)
    {
        for (auto it = scopes.rbegin(); it != scopes.rend(); ++it) {
            if (const Value* found = lookupIn(**it, name))
                return found;
        }
        return nullptr;
    }

    // 0, "", [] and {} are false; the string "0" is true.
    bool truthy(const Value* value)
    {
        if (!value || value->is_null())
            return false;
        if (value->is_boolean())
            return value->get<bool>();
        if (value->is_number())
            return value->get<double>() != 0;
        if (value->is_string())
            return !value->get_ref<const std::string&>().empty();
        if (value->is_array() || value->is_object())
            return !value->empty();
        return true;
    }

    std::string textOf(const Value* value)
    {
        if (!value || value->is_null())
            return {};
        if (value->is_string())
            return value->get<std::string>();
        // Numbers, lists and objects print as compact JSON; `replace` keeps dump() from throwing
        // on broken UTF-8.
        return value->dump(-1, ' ', false, Value::error_handler_t::replace);
    }

    std::string_view trim(std::string_view name)
    {
        while (!name.empty() && name.front() == ' ')
            name.remove_prefix(1);
        while (!name.empty() && name.back() == ' ')
            name.remove_suffix(1);
        return name;
    }

    // The end of the block opened as `name` at `from`: the position of its
    // closing tag, counting blocks of the same name nested inside it.
    size_t closingTag(std::string_view text, std::string_view name, size_t from, size_t& after)
    {
        // In "{{#a}}x{{#a}}y{{/a}}z{{/a}}" the search starts after the first tag, goes to 2 at the
        // inner opening, 1 at the inner closing and 0 at the last, whose position is returned.
        int depth = 1;
        size_t at = from;
        while ((at = text.find("{{", at)) != std::string_view::npos) {
            const size_t end = text.find("}}", at + 2);
            if (end == std::string_view::npos)
                return std::string_view::npos;
            const char kind = at + 2 < text.size() ? text[at + 2] : 0;
            if ((kind == '#' || kind == '^' || kind == '/')
                && trim(text.substr(at + 3, end - at - 3)) == name) {
                depth += kind == '/' ? -1 : 1;
                if (depth == 0) {
                    after = end + 2;
                    return at;
                }
            }
            at = end + 2;
        }
        return std::string_view::npos;
    }

    // `depth` counts nested partials, not blocks. Each return leaves `scopes` as it was on entry.
    void renderInto(std::string& out, std::string_view text, Scopes& scopes,
        const PageTemplate::Partials& partials, int depth)
    {
        size_t at = 0;
        while (at < text.size()) {
            const size_t open = text.find("{{", at);
            if (open == std::string_view::npos) {
                out.append(text.substr(at));
                return;
            }
            out.append(text.substr(at, open - at));
            const bool raw = text.substr(open, 3) == "{{{";
            const size_t close = text.find(raw ? "}}}" : "}}", open);
            if (close == std::string_view::npos) {
                // An opening with no end is printed as plain text.
                out.append(text.substr(open));
                return;
            }
            const size_t inner = open + (raw ? 3 : 2);
            std::string_view tag = trim(text.substr(inner, close - inner));
            at = close + (raw ? 3 : 2);
            if (raw) {
                out.append(textOf(lookup(scopes, tag)));
                continue;
            }
            if (tag.empty())
                continue;
            const char kind = tag.front();
            if (kind == '!')
                continue;
            if (kind == '>') {
                // Partials may use partials, but not without end.
                auto found = partials.find(trim(tag.substr(1)));
                // Partials nest 8 levels deep at most; past that, as with an unknown name, nothing
                // is printed.
                if (found != partials.end() && depth < 8)
                    renderInto(out, found->second, scopes, partials, depth + 1);
                continue;
            }
            if (kind != '#' && kind != '^') {
                out.append(PageTemplate::escapeHtml(textOf(lookup(scopes, tag))));
                continue;
            }
            const std::string_view name = trim(tag.substr(1));
            size_t after = 0;
            const size_t end = closingTag(text, name, at, after);
            // A block that is never closed ends this text: what came before stays, the rest is
            // dropped.
            if (end == std::string_view::npos)
                return;
            const std::string_view block = text.substr(at, end - at);
            // Moved past the closing tag first, so that each branch below goes on after the block.
            at = after;
            const Value* value = lookup(scopes, name);
            if (kind == '^') {
                if (!truthy(value))
                    renderInto(out, block, scopes, partials, depth);
                continue;
            }
            if (!truthy(value))
                continue;
            if (value->is_array()) {
                // Inside the block "{{.}}" is the item itself, and names missing from it are
                // looked up further out.
                for (const auto& item : *value) {
                    scopes.push_back(&item);
                    renderInto(out, block, scopes, partials, depth);
                    scopes.pop_back();
                }
            } else {
                // A plain value becomes a scope too, so "{{#name}}Hi {{.}}{{/name}}" can print the
                // name.
                scopes.push_back(value);
                renderInto(out, block, scopes, partials, depth);
                scopes.pop_back();
            }
        }
    }

} // namespace

std::string PageTemplate::escapeHtml(std::string_view text) { return standin::escapeHtml(text); }

std::string PageTemplate::render(std::string_view text, const Value& data, const Partials& partials)
{
    std::string out;
    // Holds pointers into `data`, which is neither copied nor changed while rendering.
    Scopes scopes { &data };
    renderInto(out, text, scopes, partials, 0);
    return out;
}

} // namespace bookservice
