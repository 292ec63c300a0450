#!/usr/bin/env python3
"""Writes the host page of data/Menu/source/Korvath.guitext: the level list with the chosen
level's thumbnail below it on the left, the game settings on the right (players, time limit,
tickets, friendly fire, score limit, rounds, spawn time and start delay, each stepped with "<"
and ">"), and Back and Host at the bottom. The main menu's Host button fills the page
("Host/Create/InitCreateGame"); Host writes the settings and hosts the chosen level. The page
replaces the chain under the host screen's cull node ("Main/ShowHost"). The node helpers are
those of scripts/make-options-menu.py; the lexicon rows the page names are kept in
data/Menu/source/Lexicon.txt. Run from the source root, then scripts/make-menu-data.py and
scripts/compile-gui-files.sh. Running it twice writes the same bytes."""
import os
import sys

SOURCE = os.path.join("data", "Menu", "source", "Korvath.guitext")


sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from menu_nodes import options_module  # noqa: E402

om = options_module()

# The page's own texts: key, English, German.
TEXTS = [
    ("HOST_SETTINGS", "Game settings", "Spieleinstellungen"),
    ("HOST_MAX_PLAYERS", "Players", "Spieler"),
    ("HOST_TIME_LIMIT", "Time limit (min, 0 none)", "Zeitlimit (Min., 0 keins)"),
    ("HOST_TICKETS", "Tickets (%)", "Tickets (%)"),
    ("HOST_FRIENDLY_FIRE", "Friendly fire (%)", "Eigenbeschuss (%)"),
    ("HOST_SCORE_LIMIT", "Score limit (0 none)", "Punktelimit (0 keins)"),
    ("HOST_ROUNDS", "Rounds", "Runden"),
    ("HOST_SPAWN_TIME", "Spawn time (s)", "Wiedereinstieg (s)"),
    ("HOST_START_DELAY", "Start delay (s)", "Startverzögerung (s)"),
    ("CTF", "Capture the flag", "Flaggeneroberung"),
    ("CONQUEST", "Conquest", "Eroberung"),
    ("TDM", "Team deathmatch", "Team-Deathmatch"),
    ("COOP", "Co-operative", "Kooperativ"),
]

# Settings rows: data name, label key, lowest, highest, step, no value texts.
SETTINGS_ROWS = [
    ("MaxPlayers", "HOST_MAX_PLAYERS", 2, 64, 2, None),
    ("GameTime", "HOST_TIME_LIMIT", 0, 120, 5, None),
    ("Tickets", "HOST_TICKETS", 25, 300, 25, None),
    ("FriendlyFire", "HOST_FRIENDLY_FIRE", 0, 100, 25, None),
    ("ScoreLimit", "HOST_SCORE_LIMIT", 0, 500, 50, None),
    ("NrOfRounds", "HOST_ROUNDS", 1, 10, 1, None),
    ("SpawnTime", "HOST_SPAWN_TIME", 5, 60, 5, None),
    ("GameStartDelay", "HOST_START_DELAY", 0, 60, 5, None),
]
# Where the rows start and how far apart they are.
ROWS_TOP = 196
ROWS_PITCH = 30

SCREENS = ["Main/ShowButtons", "Main/ShowHost", "Main/ShowJoin", "Main/ShowOptions"]


class Writer(om.Writer):
    """The options panel's writer; the page defines the locale data and its own pictures' data."""

    def __init__(self):
        super().__init__()
        self.values = {"Host/PictureRedraw": 1}
        self.classes = {"Locale/Locale": "vesk::quil::KvLocaleData", "Locale/Valid": "vesk::quil::Data"}

    def data(self, path, cls="vesk::quil::FloatData"):
        if path in self.defined:
            return '@"%s"\n' % path
        self.defined.add(path)
        value = "Value = %g\n" % self.values[path] if path in self.values else ""
        return '%s "%s" {\n%s}\n' % (self.classes.get(path, cls), path, value)

    def locale_string(self, key):
        return ("vesk::quil::KvLocaleStringData {\nLocale = " + self.data("Locale/Locale") + "Valid = " +
                self.data("Locale/Valid") + 'String Id = vesk::quil::StringData {\nString = "%s"\n}\n}\n' % key)


def host_page(writer):
    folder = "Host/Create/"
    redraw = writer.set_value("Host/PictureRedraw", 1)
    pieces = [
        om.picture_piece(0, 130, 800, 420, "menu_panel.tga"),
        om.picture_piece(0, 130, 800, 2, "menu_rule.tga"),
        om.picture_piece(0, 548, 800, 2, "menu_rule.tga"),
        om.text_piece(0, 140, 800, 30, writer.locale_string("HOST_TITLE"), "KvMenu18.dif", (0.95, 0.72, 0.25)),
        om.text_piece(40, 176, 260, 18, om.lexicon_string("HOST_LEVELS"), centre=False),
        om.text_piece(350, 176, 390, 18, om.lexicon_string("HOST_SETTINGS"), centre=False),
        om.picture_piece(40, 196, 260, 150, "list_back.tga"),
        # The list's texts start 200 pixels in (its column's place): the node begins off the panel.
        om.transform(-150, 198, 445, 146, "vesk::quil::KvNewListBoxNode {\nListbox data = " +
                     writer.data(folder + "LevelsList", "vesk::quil::KvListBoxData") +
                     'Font = "KvMenu14.dif"\nSelect action = vesk::quil::ActionListAction {\nAction list = [\n' +
                     writer.function(folder + "SelectLevel") + redraw + "]\n}\nRow height = 24\n"
                     "Border or not = false\nSelect color red = 0.38\nSelect color green = 0.46\n"
                     "Select color blue = 0.26\nSelect color alpha = 1\n}\n"),
        om.picture_piece(40, 354, 260, 108, "list_back.tga"),
        om.transform(102, 357, 136, 102, "vesk::quil::KvVariablePictureNode {\npicture str = " +
                     writer.data(folder + "LevelPicture", "vesk::quil::StringData") + "redraw = " +
                     writer.data("Host/PictureRedraw") + "}\n"),
    ]
    pieces += om.stepped_rows(writer, folder, SETTINGS_ROWS, top=ROWS_TOP, pitch=ROWS_PITCH)
    back = [writer.set_value(path, 1 if path == "Main/ShowButtons" else 0) for path in SCREENS]
    pieces += [
        om.button_piece(writer, 110, 470, 240, 44, back, om.lexicon_string("MENU_BACK")),
        om.button_piece(writer, 450, 470, 240, 44, [writer.function("Host/Lan/HostLanGame")],
                        om.lexicon_string("HOST_START")),
    ]
    return om.chain(pieces)


def main():
    source = open(SOURCE, encoding="utf-8").read()
    source = om.splice(source, host_page(Writer()), "Main/ShowHost")
    open(SOURCE, "w", encoding="utf-8").write(source)
    om.update_lexicon([], TEXTS)


if __name__ == "__main__":
    main()
