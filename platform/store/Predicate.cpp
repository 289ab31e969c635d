/*
 * Turns filter text into an SQL condition in three steps: the tokenizer splits the text, the
 * parser builds a tree of nodes and puts the arguments into it, and compiling walks the tree for
 * one entity. The first two steps run once in format, and their failure is kept in the predicate.
 * Attribute names are checked only when compiling, so a predicate that parsed can still fail for a
 * given entity. The finished tree is constant and shared by copies of the predicate.
 */
#include "platform/store/Predicate.h"

#include "platform/store/QuotedIdentifier.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <optional>

namespace store {

// The kind decides which fields count: And and Or have two children, Not has one, Compare uses
// key, op and value, and Constant uses only the constant flag.
struct Predicate::Node {
    enum class Kind { And, Or, Not, Compare, Constant } kind = Kind::Constant;
    std::vector<std::shared_ptr<const Node>> children;
    std::string key;
    std::string op; // "=", "!=", "<", "<=", ">", ">=", "IN"
    Value value;
    bool constant = true;
};

namespace {

    using Node = Predicate::Node;
    using NodePtr = std::shared_ptr<const Node>;

    enum class TokenKind { Identifier, Number, String, Argument, Operator, LeftParen, RightParen, End };

    // The text is the spelling in the source, except for a String, where quotes and escapes are
    // already removed. The number is filled only for the kind Number.
    struct Token {
        TokenKind kind;
        std::string text;
        Value number;
    };

    std::string upper(std::string text)
    {
        // The lambda takes an unsigned char because toupper is undefined for negative values,
        // which a plain char can hold.
        std::transform(
            text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
        return text;
    }

    std::optional<std::vector<Token>> tokenize(std::string_view text, std::string& error)
    {
        std::vector<Token> tokens;
        std::size_t i = 0;
        while (i < text.size()) {
            char c = text[i];
            if (std::isspace(static_cast<unsigned char>(c))) {
                ++i;
            } else if (c == '(' || c == ')') {
                tokens.push_back(
                    { c == '(' ? TokenKind::LeftParen : TokenKind::RightParen, std::string(1, c), {} });
                ++i;
            } else if (c == '%' && i + 1 < text.size() && text[i + 1] == '@') {
                tokens.push_back({ TokenKind::Argument, "%@", {} });
                i += 2;
            } else if (c == '\'' || c == '"') {
                std::string literal;
                std::size_t j = i + 1;
                while (j < text.size() && text[j] != c) {
                    // A backslash is dropped and the next character taken as it is, so 'it\'s'
                    // gives it's and \n gives the letter n. An escaped quote therefore does not
                    // end the literal.
                    if (text[j] == '\\' && j + 1 < text.size())
                        ++j;
                    literal += text[j++];
                }
                if (j >= text.size()) {
                    error = "unterminated text literal";
                    return std::nullopt;
                }
                tokens.push_back({ TokenKind::String, literal, {} });
                i = j + 1;
            } else if (std::isdigit(static_cast<unsigned char>(c))
                || (c == '-' && i + 1 < text.size()
                    && std::isdigit(static_cast<unsigned char>(text[i + 1])))) {
                // Scanning starts after the first character, which is a digit or a minus sign
                // already known to precede one. The format has no arithmetic, so a minus can only
                // be a sign.
                std::size_t j = i + 1;
                bool isFloat = false;
                while (j < text.size()
                    && (std::isdigit(static_cast<unsigned char>(text[j])) || text[j] == '.')) {
                    isFloat = isFloat || text[j] == '.';
                    ++j;
                }
                std::string literal(text.substr(i, j - i));
                Value number;
                if (isFloat) {
                    number = std::stod(literal);
                } else {
                    long long integer = 0;
                    auto [ptr, ec]
                        = std::from_chars(literal.data(), literal.data() + literal.size(), integer);
                    // An integer beyond the range of long long, such as 9223372036854775808, ends
                    // here as an error instead of wrapping.
                    if (ec != std::errc() || ptr != literal.data() + literal.size()) {
                        error = "bad number " + literal;
                        return std::nullopt;
                    }
                    number = integer;
                }
                tokens.push_back({ TokenKind::Number, literal, number });
                i = j;
            } else if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
                std::size_t j = i;
                // Dots belong to the name, so a.b is one identifier and is later looked up whole
                // as an attribute.
                while (j < text.size()
                    && (std::isalnum(static_cast<unsigned char>(text[j])) || text[j] == '_'
                        || text[j] == '.'))
                    ++j;
                tokens.push_back({ TokenKind::Identifier, std::string(text.substr(i, j - i)), {} });
                i = j;
            } else {
                // Longer operators must come before their own prefixes; with "<" first, "<=" would
                // be read as "<" followed by "=".
                static const char* operators[]
                    = { "==", "!=", "<>", "<=", ">=", "=<", "=>", "&&", "||", "=", "<", ">", "!" };
                bool matched = false;
                for (const char* op : operators) {
                    std::string_view candidate(op);
                    // substr stops at the end of the text, so a two-character candidate simply
                    // fails to match on the last character.
                    if (text.substr(i, candidate.size()) == candidate) {
                        tokens.push_back({ TokenKind::Operator, std::string(candidate), {} });
                        i += candidate.size();
                        matched = true;
                        break;
                    }
                }
                if (!matched) {
                    error = std::string("unexpected character '") + c + "'";
                    return std::nullopt;
                }
            }
        }
        // The closing End token lets the parser look ahead without checking for the end of the
        // list.
        tokens.push_back({ TokenKind::End, "", {} });
        return tokens;
    }

    // A recursive descent parser with one method for each level of binding: OR is loosest, then
    // AND, then NOT, then a comparison or a parenthesis. So a = 1 OR b = 2 AND c = 3 groups the
    // last two comparisons first. A null node means failure and is passed straight up, with the
    // message held in m_error.
    class Parser {
    public:
        Parser(std::vector<Token> tokens, std::vector<Value> arguments)
            : m_tokens(std::move(tokens))
            , m_arguments(std::move(arguments))
        {
        }

        NodePtr parse(std::string& error)
        {
            auto node = parseOr();
            // A complete expression followed by more text, as in a = 1 b = 2, is an error;
            // otherwise the rest of the filter would be dropped silently.
            if (node && peek().kind != TokenKind::End)
                fail("unexpected '" + peek().text + "'");
            if (!m_error.empty()) {
                error = m_error;
                return nullptr;
            }
            // Arguments left over mean that format and values do not belong together, so the whole
            // predicate is refused.
            if (m_nextArgument != m_arguments.size()) {
                error = "more arguments than %@ in the format";
                return nullptr;
            }
            return node;
        }

    private:
        const Token& peek() const { return m_tokens[m_position]; }
        // Reading beyond the list gives the End token again, but the position still moves on. A
        // caller that consumes End must therefore fail without another peek, as the methods below
        // do.
        const Token& next() { return m_tokens[std::min(m_position++, m_tokens.size() - 1)]; }
        NodePtr fail(std::string message)
        {
            // The first message is kept because it is closest to the cause. The null result lets a
            // caller fail and return in one statement.
            if (m_error.empty())
                m_error = std::move(message);
            return nullptr;
        }

        bool isKeyword(const Token& token, std::initializer_list<const char*> words) const
        {
            if (token.kind != TokenKind::Identifier && token.kind != TokenKind::Operator)
                return false;
            // Keywords match in either case. Quoted text was ruled out above, so the literal 'and'
            // does not join two comparisons.
            std::string text = upper(token.text);
            for (const char* word : words) {
                if (text == word)
                    return true;
            }
            return false;
        }

        NodePtr combine(Node::Kind kind, NodePtr left, NodePtr right)
        {
            auto node = std::make_shared<Node>();
            node->kind = kind;
            node->children = { std::move(left), std::move(right) };
            return node;
        }

        // Operands joined left to right by any of `words`.
        NodePtr parseChain(
            Node::Kind kind, std::initializer_list<const char*> words, NodePtr (Parser::*operand)())
        {
            auto left = (this->*operand)();
            while (left && isKeyword(peek(), words)) {
                next();
                auto right = (this->*operand)();
                if (!right)
                    return nullptr;
                // The result so far becomes the left child, so a AND b AND c is built as (a AND b)
                // AND c.
                left = combine(kind, left, right);
            }
            return left;
        }

        NodePtr parseOr() { return parseChain(Node::Kind::Or, { "OR", "||" }, &Parser::parseAnd); }
        NodePtr parseAnd() { return parseChain(Node::Kind::And, { "AND", "&&" }, &Parser::parseNot); }

        NodePtr parseNot()
        {
            if (isKeyword(peek(), { "NOT", "!" })) {
                next();
                // Calling itself allows repeated NOT. The operand stops before AND, so NOT a = 1
                // AND b = 2 negates only the first comparison.
                auto operand = parseNot();
                if (!operand)
                    return nullptr;
                auto node = std::make_shared<Node>();
                node->kind = Node::Kind::Not;
                node->children = { operand };
                return node;
            }
            return parsePrimary();
        }

        NodePtr parsePrimary()
        {
            const Token& token = peek();
            if (token.kind == TokenKind::LeftParen) {
                next();
                auto inner = parseOr();
                if (!inner)
                    return nullptr;
                if (next().kind != TokenKind::RightParen)
                    return fail("missing ')'");
                return inner;
            }
            // Must be tested before the attribute case, since these words are identifiers too and
            // would be taken for a key.
            if (isKeyword(token, { "TRUEPREDICATE", "FALSEPREDICATE" })) {
                auto node = std::make_shared<Node>();
                node->kind = Node::Kind::Constant;
                node->constant = upper(next().text) == "TRUEPREDICATE";
                return node;
            }
            if (token.kind != TokenKind::Identifier)
                return fail("expected an attribute name, found '" + token.text + "'");
            auto node = std::make_shared<Node>();
            node->kind = Node::Kind::Compare;
            node->key = next().text;
            // The alternative spellings are reduced to one each here, so compiling has to know
            // only the operators listed in Node.
            const Token& op = next();
            std::string opText = upper(op.text);
            if (opText == "==" || opText == "=")
                node->op = "=";
            else if (opText == "!=" || opText == "<>")
                node->op = "!=";
            else if (opText == "<" || opText == ">" || opText == "<=" || opText == ">=")
                node->op = opText;
            else if (opText == "=<")
                node->op = "<=";
            else if (opText == "=>")
                node->op = ">=";
            else if (op.kind == TokenKind::Identifier && opText == "IN")
                node->op = "IN";
            else
                return fail("expected a comparison after '" + node->key + "'");
            auto value = parseValue();
            if (!value)
                return nullptr;
            node->value = std::move(*value);
            // A list can come only from an argument, as the format has no syntax for writing one.
            if (node->op == "IN" && !node->value.is_array())
                return fail("IN needs a list");
            return node;
        }

        std::optional<Value> parseValue()
        {
            const Token& token = next();
            switch (token.kind) {
            case TokenKind::Argument:
                if (m_nextArgument >= m_arguments.size()) {
                    fail("fewer arguments than %@ in the format");
                    return std::nullopt;
                }
                // Parsing runs from left to right and visits each %@ once, so arguments are used
                // in the order they appear in the text.
                return m_arguments[m_nextArgument++];
            case TokenKind::Number:
                return token.number;
            case TokenKind::String:
                return Value(token.text);
            case TokenKind::Identifier: {
                // Truth words become 1 and 0, the form Boolean attributes are stored in. Other
                // identifiers are refused, so one attribute cannot be compared with another.
                std::string word = upper(token.text);
                if (word == "NIL" || word == "NULL")
                    return Value(nullptr);
                if (word == "YES" || word == "TRUE")
                    return Value(1);
                if (word == "NO" || word == "FALSE")
                    return Value(0);
                break;
            }
            default:
                break;
            }
            fail("expected a value, found '" + token.text + "'");
            return std::nullopt;
        }

        std::vector<Token> m_tokens;
        std::vector<Value> m_arguments;
        std::size_t m_position = 0;
        std::size_t m_nextArgument = 0;
        std::string m_error;
    };

    // Turns booleans into the 1 or 0 that coerce stores for them. Other values keep their own type
    // and are not coerced to that of the attribute.
    Value bindable(const Value& value)
    {
        if (value.is_boolean())
            return value.get<bool>() ? 1 : 0;
        return value;
    }

    // Appends the condition and its bindings in one walk, so the nth ? always belongs to the nth
    // binding. For a = 1 AND b IN %@ with the list 2, 3 the text is, quoting aside, (a = ? AND b
    // IN (?,?)) with bindings 1, 2, 3. After a failure sql is left half written and must be
    // discarded.
    bool compileNode(const Node& node, const Entity& entity, Predicate::Sql& sql, std::string& error)
    {
        switch (node.kind) {
        case Node::Kind::Constant:
            sql.where += node.constant ? "1" : "0";
            return true;
        case Node::Kind::Not:
            sql.where += "NOT (";
            if (!compileNode(*node.children[0], entity, sql, error))
                return false;
            sql.where += ")";
            return true;
        case Node::Kind::And:
        case Node::Kind::Or:
            // Parentheses around every pair keep the grouping of the tree, whatever precedence SQL
            // would apply.
            sql.where += "(";
            if (!compileNode(*node.children[0], entity, sql, error))
                return false;
            sql.where += node.kind == Node::Kind::And ? " AND " : " OR ";
            if (!compileNode(*node.children[1], entity, sql, error))
                return false;
            sql.where += ")";
            return true;
        case Node::Kind::Compare:
            break;
        }
        // This check comes before the name is put into the SQL text, since a column name cannot be
        // bound as a parameter.
        if (!entity.attribute(node.key)) {
            error = "no attribute '" + node.key + "' in entity " + entity.name();
            return false;
        }
        std::string column = quotedIdentifier(node.key);
        if (node.op == "IN") {
            std::vector<Value> items;
            for (const auto& item : node.value) {
                // Nulls and nested lists are left out: a null in an SQL IN list matches nothing,
                // and under NOT it would keep every row from matching.
                if (!item.is_null() && !item.is_array() && !item.is_object())
                    items.push_back(bindable(item));
            }
            // With nothing to look for, the condition is false for each row, and NOT around it
            // accepts them all.
            if (items.empty()) {
                sql.where += "0";
                return true;
            }
            sql.where += column + " IN (";
            for (std::size_t i = 0; i < items.size(); ++i) {
                sql.where += i ? ",?" : "?";
                sql.bindings.push_back(std::move(items[i]));
            }
            sql.where += ")";
            return true;
        }
        if (node.value.is_array() || node.value.is_object()) {
            error = "a list can only be compared with IN";
            return false;
        }
        // In SQL a comparison with NULL by = or != is never true, so these two become IS NULL and
        // IS NOT NULL. Ordering against null, as in a < nil, matches no row.
        if (node.value.is_null()) {
            if (node.op == "=")
                sql.where += column + " IS NULL";
            else if (node.op == "!=")
                sql.where += column + " IS NOT NULL";
            else
                sql.where += "0";
            return true;
        }
        // An unset attribute differs from every value, as in memory.
        sql.where += column + (node.op == "!=" ? " IS NOT " : " " + node.op + " ") + "?";
        sql.bindings.push_back(bindable(node.value));
        return true;
    }

} // namespace

Predicate Predicate::format(std::string_view format, std::vector<Value> arguments)
{
    Predicate predicate;
    // A tokenizer failure leaves the root null and the message in the predicate, which is what
    // isValid and compile look at.
    auto tokens = tokenize(format, predicate.m_error);
    if (!tokens)
        return predicate;
    Parser parser(std::move(*tokens), std::move(arguments));
    predicate.m_root = parser.parse(predicate.m_error);
    return predicate;
}

std::optional<Predicate::Sql> Predicate::compile(const Entity& entity, std::string* error) const
{
    std::string message;
    // A default-constructed predicate has neither root nor message, so it gets a text of its own.
    if (!m_root) {
        if (error)
            *error = m_error.empty() ? "empty predicate" : m_error;
        return std::nullopt;
    }
    Sql sql;
    // The partly built sql is local and is dropped on failure, so the caller receives a complete
    // condition or none.
    if (!compileNode(*m_root, entity, sql, message)) {
        if (error)
            *error = message;
        return std::nullopt;
    }
    return sql;
}

} // namespace store
