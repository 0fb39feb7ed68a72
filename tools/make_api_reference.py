#!/usr/bin/env python3
"""Writes the script API reference (docs/api.md).

Three sources make it:
  * resources/plugin.xml: every script object and method a page can call;
  * docs/reference/<object>.md: a short hand-written description and a
    table of the object's methods (arguments and answers);
  * plugins/BuiltinPlugins.cpp: which objects have a plugin in this engine.

A row for a method that plugin.xml does not declare stops the build, so the
reference never describes calls that do not exist; so does a row whose
argument list is longer or shorter than what the plugin's method reads
(see plugin_arguments.py). After the method table, sections that begin with
"### " are copied as they are (tables of events and values). Declared methods without
a row are listed as not described yet. Error codes (seven digits, 1 PP MM EE)
get their kind in words.

usage: make_api_reference.py PLUGIN_XML BUILTIN_PLUGINS_CPP REFERENCE_DIR OUTPUT
The output is rewritten only when its text changes.
"""
import os
import re
import sys
import xml.etree.ElementTree as ElementTree

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import plugin_arguments  # noqa: E402

ERROR_KINDS = {
    "01": "a wrong or missing argument",
    "02": "the file does not exist",
    "03": "the file's format is wrong",
    "04": "the file is not open",
    "05": "saving the file failed",
    "08": "the device does not support it",
}
ERROR_TEXTS = {
    "01": "参数错误",
    "02": "文件不存在",
    "03": "文件格式错误",
    "04": "文件未打开错误",
    "05": "保存文件失败",
    "08": "设备不支持错误",
}

INTRODUCTION = """\
# Script API reference

Generated at build time from `resources/plugin.xml`, the descriptions in
`docs/reference/` and the plugins this engine registers
(`plugins/BuiltinPlugins.cpp`). Edit those, not this file.

## How a page talks to the engine

- **The objects exist only from `window.zodOnload` on.** The engine adds
  them to a page after it has loaded and then calls `window.zodOnload(0)`
  (1 and 2 for the top and bottom strips). A call before that is a
  `ReferenceError`.
- **Calls** are plain method calls with text arguments, read by position:
  `zodFileMgr.createFile('1', 'wgt://notes.txt')`. Many objects keep what
  they create (a file, a request, a socket) under an *opId* that the page
  chooses, and name it again in later calls.
- **Answers** come later, through a function the page sets on the object,
  named `cb` and the method: `zodFileMgr.cbCreateFile = function (opId,
  dataType, data) { … }`. `opId` is the operation's id as a number (0 for
  calls without one), `dataType` says what `data` is: **0** text, **1** JSON
  text (parse it), **2** an integer, where 0 means success and 1 failure
  unless the table says otherwise.
- **Events** arrive through functions named `on…` on the object
  (`zodSocketMgr.onData`); set them to listen.
- **Errors** of every object arrive at `zodCorvane.cbError(opId, code,
  description)`. The code has seven digits, 1 PP MM EE: the object's number,
  the method's number and the kind of error:

| EE | Description sent | Meaning |
|---|---|---|
{kinds}

- An object whose plugin this engine does not have yet answers nothing; the
  call writes "not available in this engine yet" to the page's console as
  an error (and to the engine's log), and the run prints it.

## Addresses and where files land

| Address | Means | On disk | Shared by |
|---|---|---|---|
| `wgt://` | the current widget's own data folder | `Documents/apps/<appId>/` of the home folder for the main widget; the widget's own folder (such as `Documents/widgets/<appId>/`) for a widget installed later | the pages of that widget |
| `res://` | the current widget's resources | the widget's `wgtRes/` folder (the main widget's is read only) | the pages of that widget |
| `box://` | a folder shared by all widgets | `Documents/box/` of the home folder | every widget |
| `wgts://` | the installed widgets | `Documents/widgets/` of the home folder | every widget |
| a relative path | next to the calling page | the page's own folder | |
| `file://…` or `/…` | a path as written (`/x` alone is taken relative to the page's folder) | | |
| a database name (`zodDataBaseMgr`) | a SQLite file | `Documents/database/<name>` of the home folder | every widget: the same name is the same database |
| a download's partial file (`zodDownloaderMgr`) | | `Documents/temp/` of the home folder | |

The home folder is `--home DIR` of `./corvane run`
(default `$XDG_DATA_HOME/corvane`); it holds `Documents`, `tmp` and
`Library`. A page reads and writes in `Documents` and `tmp`, and reads the
main widget and the engine's bundle. `Library` holds the engine's own
settings, cookies and web data: no page reaches it, however the path is
written (through a link, with `..`, percent-escapes or another letter
case). Any other path is refused like a missing file, and the page's
console says which path was refused.

## The round my-space button

The engine can show a small round button over the pages (it can be dragged
anywhere on the screen). A tap opens the user's space of widgets (the app
center); while a widget started with `zodWidget.startWidget` is in front, a
tap finishes that widget instead. The main widget's `config.xml` decides
whether it is shown: `<showMySpace>false</showMySpace>` hides it; any other
value, or no such element, shows it. In development mode it is always
shown. The platform's registration server may hide or show it later for
the main widget; that choice is kept in the widget's record.

## Objects

| Object | What it is for | In this engine |
|---|---|---|
{objects}
"""


def fail(message):
    sys.stderr.write("make_api_reference: " + message + "\n")
    sys.exit(1)


def declared_objects(plugin_xml):
    root = ElementTree.parse(plugin_xml).getroot()
    objects = []
    for plugin in root.findall("plugin"):
        methods = [method.get("name") for method in plugin.findall("method")]
        objects.append((plugin.get("name"), methods))
    return objects


def built_objects(builtin_plugins_cpp):
    with open(builtin_plugins_cpp, encoding="utf-8") as source:
        text = source.read()
    # registerClass<EUExFileMgr>("EUExFileMgr") serves zodFileMgr.
    return {"zod" + name for name in re.findall(r'registerClass<\w+>\(\s*"EUEx(\w+)"', text)}


def split_row(line):
    cells = [cell.strip() for cell in line.strip().strip("|").split("|")]
    return cells + [""] * (3 - len(cells))


def read_description(path, name, methods):
    """The summary, the method rows (keyed by the methods each row names)
    and the closing lines of docs/reference/<name>.md."""
    if not os.path.exists(path):
        return "", [], []
    with open(path, encoding="utf-8") as source:
        lines = source.read().splitlines()
    summary, rows, rest = [], [], []
    section = "summary"
    for line in lines:
        if section == "details" or (section == "table" and line.startswith("### ")):
            section = "details"
            rest.append(line)
            continue
        if line.startswith("# "):
            continue
        if line.startswith("|"):
            section = "table"
            cells = split_row(line)
            if cells[0] in ("Method", "") or set(cells[0]) <= set("-: "):
                continue
            named = re.findall(r"`([^`]+)`", cells[0])
            if not named:
                fail(f"{path}: a row names no method in backquotes: {line}")
            for method in named:
                if method not in methods:
                    fail(f"{path}: {name}.{method} is not declared in plugin.xml")
            rows.append((named, cells))
        elif section == "summary":
            summary.append(line)
        elif line.strip():
            rest.append(line)
    return "\n".join(summary).strip(), rows, rest


def with_error_words(text):
    def words(match):
        code, quoted = match.group(1), match.group(2) or ""
        kind = ERROR_KINDS.get(code[-2:])
        return code + quoted + (f" ({kind})" if kind else "")

    return re.sub(r'\b(1\d{6})\b((?:,)? "[^"]*")?', words, text)


def object_section(name, methods, built, description_dir):
    path = os.path.join(description_dir, name + ".md")
    summary, rows, rest = read_description(path, name, methods)
    status = "has a plugin in this engine" if built else "**no plugin yet**: calls are reported as not available"
    lines = [f"## {name}", "", summary or "Not described yet.", "", f"*{status}.*", "",
             "| Method | Arguments | Answer |", "|---|---|---|"]
    described = set()
    for named, cells in rows:
        described.update(named)
        lines.append("| " + " | ".join(with_error_words(cell) for cell in cells[:3]) + " |")
    for method in methods:
        if method not in described:
            lines.append(f"| `{method}` | | not described yet |")
    if rest:
        lines.append("")
        lines.extend(with_error_words(line) for line in rest)
        while lines[-1] == "":
            lines.pop()
    return "\n".join(lines) + "\n"


def check_argument_lists(name, rows, plugins_dir, path):
    """Stops the build when a row's argument list does not match the
    positions the plugin's method reads."""
    read = plugin_arguments.methods_read(plugins_dir, "EUEx" + name[len("zod"):])
    if read is None:
        fail(f"no method table of EUEx{name[len('zod'):]} was found in {plugins_dir}")
    for named, cells in rows:
        documented = plugin_arguments.documented_count(cells[1])
        for method in named:
            if method in read and read[method] != documented:
                fail(f"{path}: {name}.{method} lists {documented} argument(s) but the plugin "
                     f"reads {read[method]}")


def reference_text(plugin_xml, builtin_plugins_cpp, description_dir):
    objects = declared_objects(plugin_xml)
    built = built_objects(builtin_plugins_cpp)
    known = {name for name, _ in objects}
    for stray in sorted(os.listdir(description_dir)):
        if stray.endswith(".md") and stray[:-3] not in known:
            fail(f"{description_dir}/{stray} describes an object plugin.xml does not declare")
    kinds = "\n".join(f'| {code} | "{ERROR_TEXTS[code]}" | {words} |'
                      for code, words in ERROR_KINDS.items())
    rows = []
    sections = []
    plugins_dir = os.path.dirname(os.path.abspath(builtin_plugins_cpp))
    for name, methods in objects:
        path = os.path.join(description_dir, name + ".md")
        summary, described_rows, _ = read_description(path, name, methods)
        if name in built:
            check_argument_lists(name, described_rows, plugins_dir, path)
        first = summary.split(". ")[0].rstrip(".") + "." if summary else ""
        rows.append(f"| [`{name}`](#{name.lower()}) | {first} | "
                    f"{'yes' if name in built else 'no plugin yet'} |")
        sections.append(object_section(name, methods, name in built, description_dir))
    text = INTRODUCTION.replace("{kinds}", kinds).replace("{objects}", "\n".join(rows))
    return text + "\n" + "\n".join(sections)


def main(argv):
    if len(argv) != 5:
        fail("usage: make_api_reference.py PLUGIN_XML BUILTIN_PLUGINS_CPP REFERENCE_DIR OUTPUT")
    text = reference_text(argv[1], argv[2], argv[3])
    output = argv[4]
    if os.path.exists(output):
        with open(output, encoding="utf-8") as current:
            if current.read() == text:
                return 0
    os.makedirs(os.path.dirname(os.path.abspath(output)), exist_ok=True)
    with open(output + ".tmp", "w", encoding="utf-8") as written:
        written.write(text)
    os.replace(output + ".tmp", output)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
