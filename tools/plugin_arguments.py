"""How many arguments each script method of a plugin reads, from its source.

A plugin's method table (`{"open", &EUExXmlHttpMgr::open}`) leads to the
member function that serves the call; its body reads the arguments by
position (`arg(args, 2)`, `args[1]`, `args.size() > 3`). Helpers that the
body hands `args` to are followed within the plugin's own sources. The
result is the number of positions a method reads: its highest position plus
one.

The reference (docs/reference/<object>.md) writes each method's arguments
either numbered ("0 opId; 1 method; 2 URL") or as a list ("opId, path,
mode"); `documented_count` reads that count back so that the two can be
compared.
"""
import glob
import os
import re

_FUNCTION_HEAD = re.compile(
    r"(?:^|\n)[^\n;{}]*?\b(?:(\w+)::)?(\w+)\s*\(([^()]*(?:\([^()]*\)[^()]*)*)\)\s*(?:const\s*)?\{")
_ARGS_PARAMETER = re.compile(r"const\s+std::vector<std::string>\s*&\s*(\w+)")


def _body_at(text, brace):
    """The text between the brace at `brace` and its partner."""
    depth = 0
    for index in range(brace, len(text)):
        char = text[index]
        if char == "{":
            depth += 1
        elif char == "}":
            depth -= 1
            if depth == 0:
                return text[brace + 1:index]
    return text[brace + 1:]


# Comments, and the string and character literals that may hold "//".
_COMMENTS_AND_LITERALS = re.compile(
    r"//[^\n]*|/\*.*?\*/|\"(?:\\.|[^\"\\\n])*\"|'(?:\\.|[^'\\\n])*'", re.S)


def _without_comments(text):
    """The text with its comments blanked; literals are kept as they are."""
    return _COMMENTS_AND_LITERALS.sub(
        lambda match: " " if match.group(0).startswith("/") else match.group(0), text)


def _call_arguments(text, open_paren):
    """The top-level arguments of the call whose "(" is at `open_paren`."""
    depth, current, items = 0, "", []
    for char in text[open_paren:]:
        if char in "([{":
            depth += 1
            if depth == 1:
                continue
        elif char in ")]}":
            depth -= 1
            if depth == 0:
                items.append(current.strip())
                return items
        if char == "," and depth == 1:
            items.append(current.strip())
            current = ""
        else:
            current += char
    return items


def _parameter_names(parameters):
    names = []
    for parameter in _top_level_split(parameters, ","):
        match = re.search(r"(\w+)\s*(?:=[^=].*)?$", parameter)
        names.append(match.group(1) if match else "")
    return names


class PluginSource:
    """The functions of one plugin's folder that take the argument list."""

    def __init__(self, folder):
        self.functions = {}  # name -> [(parameter names, argument list name, body)]
        self.tables = {}  # class -> {script method: member function}
        for path in sorted(glob.glob(os.path.join(folder, "*.cpp"))):
            with open(path, encoding="utf-8") as source:
                text = _without_comments(source.read())
            # Method tables, and the entries added to them elsewhere.
            for pattern in (r'\{\s*"(\w+)"\s*,\s*&(\w+)::(\w+)\s*\}',
                            r'\.emplace\(\s*"(\w+)"\s*,\s*&(\w+)::(\w+)\s*\)'):
                for method, owner, member in re.findall(pattern, text):
                    self.tables.setdefault(owner, {})[method] = member
            for head in _FUNCTION_HEAD.finditer(text):
                parameters = head.group(3)
                parameter = _ARGS_PARAMETER.search(parameters)
                if parameter:
                    body = _body_at(text, head.end() - 1)
                    self.functions.setdefault(head.group(2), []).append(
                        (_parameter_names(parameters), parameter.group(1), body))

    def _reads(self, names, args, body, seen):
        """(highest literal position read, positions of `names` used as an
        index into the list) for one body."""
        highest = -1
        indexes = set()
        name = re.escape(args)
        for pattern, offset in (
            (r"\barg\(\s*" + name + r"\s*,\s*(\w+)", 0),
            (r"\b" + name + r"\s*\[\s*(\w+)\s*\]", 0),
            (r"\b" + name + r"\.at\(\s*(\w+)\s*\)", 0),
            (r"\b" + name + r"\.size\(\)\s*>\s*(\d+)", 0),
            (r"\b" + name + r"\.size\(\)\s*(?:>=|==|!=|<)\s*(\d+)", -1),
        ):
            for match in re.finditer(pattern, body):
                position = match.group(1)
                if position.isdigit():
                    highest = max(highest, int(position) + offset)
                elif position in names:
                    indexes.add(names.index(position))
        # Local lambdas that take a position: `pick(3, …)` reads position 3.
        for lambda_head in re.finditer(r"auto\s+(\w+)\s*=\s*\[[^\]]*\]\s*\(([^)]*)\)[^{;]*\{", body):
            lambda_body = _body_at(body, lambda_head.end() - 1)
            _, used = self._reads(_parameter_names(lambda_head.group(2)), args, lambda_body, seen)
            for call in re.finditer(r"\b" + lambda_head.group(1) + r"\s*\(", body):
                items = _call_arguments(body, call.end() - 1)
                for position in used:
                    if position < len(items) and items[position].isdigit():
                        highest = max(highest, int(items[position]))
        # Helpers handed the whole list read it too, at the positions they
        # are given or at their own.
        for call in re.finditer(r"\b(\w+)\s*\(", body):
            callee = call.group(1)
            if callee not in self.functions or callee in seen:
                continue
            items = _call_arguments(body, call.end() - 1)
            if args not in items:
                continue
            callee_highest, callee_indexes = self.positions_read(callee, seen | {callee})
            highest = max(highest, callee_highest)
            for position in callee_indexes:
                if position < len(items):
                    if items[position].isdigit():
                        highest = max(highest, int(items[position]))
                    elif items[position] in names:
                        indexes.add(names.index(items[position]))
        return highest, indexes

    def positions_read(self, function, seen=frozenset()):
        """(highest position `function` reads or -1, positions of its own
        parameters that it uses as an index into the list)."""
        highest = -1
        indexes = set()
        for names, args, body in self.functions.get(function, []):
            found, used = self._reads(names, args, body, seen | {function})
            highest = max(highest, found)
            indexes |= used
        return highest, indexes


_SOURCES = {}


def _source(folder):
    if folder not in _SOURCES:
        _SOURCES[folder] = PluginSource(folder)
    return _SOURCES[folder]


def methods_read(plugins_dir, class_name):
    """{script method: number of positions read} for the plugin class, or
    None when its source cannot be found."""
    for folder in sorted(glob.glob(os.path.join(plugins_dir, "*"))):
        if not os.path.isdir(folder):
            continue
        # Only the folder that names the class's members is parsed.
        mentions = False
        for path in glob.glob(os.path.join(folder, "*.cpp")):
            with open(path, encoding="utf-8") as source:
                if "&" + class_name + "::" in source.read():
                    mentions = True
                    break
        if not mentions:
            continue
        table = _source(folder).tables.get(class_name)
        if table:
            return {method: _source(folder).positions_read(member)[0] + 1
                    for method, member in table.items()}
    return None


def _top_level_split(text, separator):
    parts, depth, current = [], 0, ""
    index = 0
    while index < len(text):
        char = text[index]
        if char in "([":
            depth += 1
        elif char in ")]":
            depth = max(0, depth - 1)
        if depth == 0 and text.startswith(separator, index):
            parts.append(current)
            current = ""
            index += len(separator)
            continue
        current += char
        index += 1
    parts.append(current)
    return [part.strip() for part in parts if part.strip()]


def documented_count(cell):
    """The number of argument positions an Arguments cell describes."""
    text = cell.strip()
    if text in ("", "—", "-", "none"):
        return 0
    numbered = re.match(r"^\d", text)
    if numbered:
        highest = -1
        for item in _top_level_split(text, ";"):
            positions = re.match(r"^(\d+(?:\s*(?:,|to|–)\s*\d+)*)\b", item)
            if positions:
                highest = max(highest, max(int(n) for n in re.findall(r"\d+", positions.group(1))))
        return highest + 1
    return len(_top_level_split(text, ", "))
