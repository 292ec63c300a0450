#!/usr/bin/env python3
"""Writes the main menu's own pages of data/Menu/source/Korvath.guitext: the buttons (Single
player, Host game, Join game, Options, Exit, and Leave game while a game runs), the
single-player page (the level that is played with its thumbnail, game type and objectives;
Start and Back, and while a game runs the question Start asks first) and the question Leave
game asks (Yes leaves the game, No goes back to the buttons). The buttons replace the chain
under the buttons' cull node ("Main/ShowButtons");
the two pages get screens of their own after the options screen ("Main/ShowSinglePlayer",
"Main/ShowLeaveQuestion"), added on the first run. The node helpers are those of
scripts/make-options-menu.py; the lexicon rows the pages name are kept in
data/Menu/source/Lexicon.txt. Run from the source root after the other menu generators, then
scripts/make-menu-data.py and scripts/compile-gui-files.sh. Running it twice writes the same
bytes."""
import os
import sys

SOURCE = os.path.join("data", "Menu", "source", "Korvath.guitext")

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from menu_nodes import options_module  # noqa: E402

om = options_module()

TEXTS = [
    ("MENU_SINGLE_PLAYER", "Single player", "Einzelspieler"),
    ("MENU_LEAVE_GAME", "Leave game", "Spiel verlassen"),
    ("SINGLE_TITLE", "Single player", "Einzelspieler"),
    ("SINGLE_START", "Start", "Starten"),
    ("CONFIRMATION_LEAVE_GAME", "Leave the running game?", "Das laufende Spiel verlassen?"),
    ("MENU_YES", "Yes", "Ja"),
    ("MENU_NO", "No", "Nein"),
]

SINGLE_PLAYER = "Main/ShowSinglePlayer"
LEAVE_QUESTION = "Main/ShowLeaveQuestion"
SINGLE_CONFIRMATION = "Skirmish/ShowSkirmishDisconnectConfirm"
SCREENS = ["Main/ShowButtons", "Main/ShowHost", "Main/ShowJoin", "Main/ShowOptions", SINGLE_PLAYER]


class Writer(om.Writer):
    """The options panel's writer; the screens' flags and the host page's picture data are
    defined elsewhere in the file."""

    def __init__(self):
        super().__init__()
        self.defined |= {SINGLE_PLAYER, LEAVE_QUESTION, "Host/PictureRedraw", "Host/Create/LevelPicture"}


def show_screen(writer, shown):
    return [writer.set_value(path, 1 if path == shown else 0) for path in SCREENS]


def main_button(writer, y, actions, key):
    return om.button_piece(writer, 280, y, 240, 44, actions, om.lexicon_string(key))


def buttons_page(writer):
    """The main menu's buttons; Leave game only while a game runs ("ShowDisconnect" not 0)."""
    pieces = [
        main_button(writer, 140, [writer.function("LoadSinglePlayer"), writer.set_value("Host/PictureRedraw", 1)] +
                    show_screen(writer, SINGLE_PLAYER), "MENU_SINGLE_PLAYER"),
        main_button(writer, 200, [writer.function("Host/Create/InitCreateGame"),
                                  writer.set_value("Host/PictureRedraw", 1)] + show_screen(writer, "Main/ShowHost"),
                    "MENU_HOST"),
        main_button(writer, 260, show_screen(writer, "Main/ShowJoin") +
                    [writer.function("Join/Internet/StartInternetJoin"),
                     writer.function("Join/Internet/LoadInternetServers")], "MENU_JOIN"),
        main_button(writer, 320, show_screen(writer, "Main/ShowOptions"), "MENU_OPTIONS"),
        main_button(writer, 400, [writer.function("Exit/Exit")], "MENU_EXIT"),
        om.transform(0, 0, 800, 600, om.cull_piece(writer, "Join/Disconnect/ShowDisconnect", om.chain([
            main_button(writer, 460, [writer.set_value("Main/ShowButtons", 0), writer.set_value(LEAVE_QUESTION, 1)],
                        "MENU_LEAVE_GAME")]))),
    ]
    return om.chain(pieces)


def single_player_page(writer):
    back = [writer.function("CancelSinglePlayer")] + show_screen(writer, "Main/ShowButtons")
    pieces = [
        om.text_piece(0, 116, 800, 26, writer.data("Skirmish/SkirmishMap", "vesk::quil::StringData"),
                      "Trebuchet MS18.dif"),
        om.picture_piece(296, 152, 208, 158, "list_back.tga"),
        om.transform(300, 156, 200, 150, "vesk::quil::KvVariablePictureNode {\npicture str = " +
                     writer.data("Host/Create/LevelPicture", "vesk::quil::StringData") + "redraw = " +
                     writer.data("Host/PictureRedraw") + "}\n"),
        om.text_piece(0, 326, 800, 20, writer.data("Briefing/BriefingText", "vesk::quil::WstringData")),
        om.text_piece(100, 356, 600, 60, writer.data("Briefing/ObjectivesText", "vesk::quil::WstringData")),
        om.button_piece(writer, 110, 470, 240, 44, back, om.lexicon_string("MENU_BACK")),
        om.button_piece(writer, 450, 470, 240, 44, [writer.function("StartSinglePlayer")],
                        om.lexicon_string("SINGLE_START")),
    ]
    # While a game runs Start asks first, as the host page's Host does; the question stands in
    # the page's place.
    return om.page_asking_to_leave(writer, om.lexicon_string("SINGLE_TITLE"), SINGLE_CONFIRMATION, pieces,
                                   "StartSinglePlayer")


def leave_question(writer):
    """The question: Yes leaves the running game, No goes back to the buttons."""
    close = [writer.set_value(LEAVE_QUESTION, 0), writer.set_value("Main/ShowButtons", 1)]
    box = om.chain([
        om.picture_piece(180, 230, 440, 140, "list_back.tga"),
        om.text_piece(180, 256, 440, 24, om.lexicon_string("CONFIRMATION_LEAVE_GAME")),
        om.button_piece(writer, 220, 310, 160, 36, close + [writer.function("Join/Disconnect/Disconnect")],
                        om.lexicon_string("MENU_YES")),
        om.button_piece(writer, 420, 310, 160, 36, close, om.lexicon_string("MENU_NO")),
    ])
    return box


def screen_skeleton(flag):
    """A full-screen transform, left open, with a cull node on the flag over a stand-in chain."""
    return ("vesk::quil::TransformNode {\nX = 0\nY = 0\nWidth = 800\nHeight = 600\n"
            "Transformed node = vesk::quil::CullNode {\nData = vesk::quil::FloatData \"%s\" {\n}\n"
            "Next node = vesk::quil::TransformNode {\nX = 0\nY = 0\nWidth = 0\nHeight = 0\n}\n}\n" % flag)


def add_screens(source):
    """The two screens after the options screen (once): they take over its next node."""
    if 'FloatData "%s"' % SINGLE_PLAYER in source:
        return source
    lines = source.splitlines(keepends=True)
    marker = next(i for i, l in enumerate(lines) if 'FloatData "Main/ShowOptions"' in l and "Data =" in l)
    cull = marker - 1
    if lines[cull].strip() != "Transformed node = vesk::quil::CullNode {":
        sys.exit("unexpected options screen layout at line %d" % (cull + 1))
    following = om.block_end(lines, cull) + 1
    if not lines[following].strip().startswith("Next node ="):
        sys.exit("unexpected options screen layout at line %d" % (following + 1))
    end = om.block_end(lines, following)
    indent = lines[following][:len(lines[following]) - len(lines[following].lstrip())]
    opened = (indent + "Next node = " + screen_skeleton(SINGLE_PLAYER) + "Next node = " +
              screen_skeleton(LEAVE_QUESTION) + lines[following].lstrip())
    return ("".join(lines[:following]) + opened + "".join(lines[following + 1:end + 1]) + "}\n}\n" +
            "".join(lines[end + 1:]))


def main():
    source = open(SOURCE, encoding="utf-8").read()
    writer = Writer()
    source = add_screens(source)
    source = om.splice(source, buttons_page(writer), "Main/ShowButtons")
    source = om.splice(source, single_player_page(writer), SINGLE_PLAYER)
    source = om.splice(source, leave_question(writer), LEAVE_QUESTION)
    open(SOURCE, "w", encoding="utf-8").write(source)
    om.update_lexicon([], TEXTS)


if __name__ == "__main__":
    main()
