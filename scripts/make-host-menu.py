#!/usr/bin/env python3
"""Writes the host page of data/Menu/source/Korvath.guitext: on the left the levels to choose
from with the chosen level's thumbnail and Add beside them, below them the map list (the levels
hosted in turn) with Remove, Up and Down, and under it what the chosen level is for (its own
text, the objectives of its menu script); on the right the server name and password fields and
the game settings (players, time limit, tickets, friendly fire, score limit, rounds, spawn time,
start delay and dedicated server, each stepped with "<" and ">"), and Back and Host at the
bottom. The main menu's Host button fills the page ("Host/Create/InitCreateGame"); Host writes
the settings and hosts the chosen level. While a game runs, Host first asks whether to leave it
(the page's place shows the question until Yes or No). The page replaces the chain under the
host screen's cull node ("Main/ShowHost"). The node helpers are those of
scripts/make-options-menu.py; the lexicon rows the page names are kept in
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
    ("HOST_MAP_LIST", "Map list", "Kartenliste"),
    ("HOST_ADD", "Add", "Hinzufügen"),
    ("HOST_REMOVE", "Remove", "Entfernen"),
    ("HOST_UP", "Up", "Nach oben"),
    ("HOST_DOWN", "Down", "Nach unten"),
    ("HOST_SERVER_NAME", "Server name", "Servername"),
    ("HOST_PASSWORD", "Password (empty: none)", "Passwort (leer: keins)"),
    ("HOST_DEDICATED", "Dedicated server", "Dedizierter Server"),
    ("CONFIRMATION_LEAVE_GAME", "Leave the running game?", "Das laufende Spiel verlassen?"),
    ("MENU_YES", "Yes", "Ja"),
    ("MENU_NO", "No", "Nein"),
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
    ("Dedicated", "HOST_DEDICATED", 0, 1, 1, [(0, "VIDEO_OFF"), (1, "VIDEO_ON")]),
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


def level_list(writer, y, path, select):
    """A list of five rows in a box at (30, y); a click on a row runs the select actions. Its
    texts start 200 pixels into the node (its column's place), so the node begins off the panel,
    and it takes the clicks left of its right edge: nothing else stands beside it on that side."""
    return [
        om.picture_piece(30, y, 200, 118, "list_back.tga"),
        om.transform(-164, y - 18, 389, 154, "vesk::quil::KvNewListBoxNode {\nListbox data = " +
                     writer.data(path, "vesk::quil::KvListBoxData") +
                     'Font = "Trebuchet MS14.dif"\nFocus action = vesk::quil::ActionListAction {\nAction list = [\n' +
                     "".join(select) + "]\n}\nRow height = 22\n"
                     "Border or not = false\nSelect color red = 0.38\nSelect color green = 0.46\n"
                     "Select color blue = 0.26\nSelect color alpha = 1\n}\n"),
    ]


def text_field(writer, y, label, string_path, edit_path, characters):
    return [
        om.text_piece(350, y + 4, 198, 18, om.lexicon_string(label), centre=False),
        om.transform(550, y, 220, 22, "vesk::quil::KvEditNode {\nFont = \"Trebuchet MS14.dif\"\nString = " +
                     writer.data(string_path, "vesk::quil::StringData") +
                     "\"Max characters(-1 = no limit)\" = %d\nEditbox data = " % characters +
                     writer.data(edit_path, "vesk::quil::KvEditData") + "}\n"),
    ]


CONFIRMATION = "Host/Lan/ShowLanHostDisconnectConfirm"


def host_page(writer):
    folder = "Host/Create/"
    pieces = [
        om.text_piece(30, 104, 200, 18, om.lexicon_string("HOST_LEVELS"), centre=False),
        *level_list(writer, 124, folder + "LevelsList", [writer.function(folder + "SelectLevel"),
                                                             writer.set_value("Host/PictureRedraw", 1)]),
        om.picture_piece(238, 124, 102, 78, "list_back.tga"),
        om.transform(240, 126, 98, 74, "vesk::quil::KvVariablePictureNode {\npicture str = " +
                     writer.data(folder + "LevelPicture", "vesk::quil::StringData") + "redraw = " +
                     writer.data("Host/PictureRedraw") + "}\n"),
        om.button_piece(writer, 238, 210, 102, 26, [writer.function(folder + "AddLevel")],
                        om.lexicon_string("HOST_ADD")),
        om.text_piece(30, 252, 200, 18, om.lexicon_string("HOST_MAP_LIST"), centre=False),
        *level_list(writer, 272, folder + "SelectedLevelsList",
                    [writer.function(folder + "SelectSelectedLevel"),
                     writer.set_value("Host/PictureRedraw", 1)]),
    ]
    # What the chosen level is for: its own text (the objectives its menu script gives), the
    # data the single-player page defines earlier in the file.
    pieces.append(om.text_piece(30, 398, 310, 64, '@"Briefing/ObjectivesText"\n', centre=False))
    for i, (function, key) in enumerate([("RemoveLevel", "HOST_REMOVE"), ("MoveUpLevelsList", "HOST_UP"),
                                         ("MoveDownLevelsList", "HOST_DOWN")]):
        pieces.append(om.button_piece(writer, 238, 272 + i * 32, 102, 26, [writer.function(folder + function)],
                                      om.lexicon_string(key)))
    pieces += text_field(writer, 106, "HOST_SERVER_NAME", folder + "ServerName", "ConfirmEdit/ServerNameEditData", 31)
    pieces += text_field(writer, 136, "HOST_PASSWORD", folder + "Password", "ConfirmEdit/PasswordEditData", 31)
    pieces.append(om.text_piece(350, 176, 390, 18, om.lexicon_string("HOST_SETTINGS"), centre=False))
    pieces += om.stepped_rows(writer, folder, SETTINGS_ROWS, top=ROWS_TOP, pitch=ROWS_PITCH)
    back = [writer.set_value(path, 1 if path == "Main/ShowButtons" else 0) for path in SCREENS]
    pieces += [
        om.button_piece(writer, 110, 470, 240, 44, back, om.lexicon_string("MENU_BACK")),
        om.button_piece(writer, 450, 470, 240, 44, [writer.function("Host/Lan/HostLanGame")],
                        om.lexicon_string("HOST_START")),
    ]
    # While a game runs Host asks first; the question stands in the page's place.
    return om.page_asking_to_leave(writer, writer.locale_string("HOST_TITLE"), CONFIRMATION, pieces,
                                   "Host/Lan/HostLanGame")


def main():
    source = open(SOURCE, encoding="utf-8").read()
    source = om.splice(source, host_page(Writer()), "Main/ShowHost")
    open(SOURCE, "w", encoding="utf-8").write(source)
    om.update_lexicon([], TEXTS)


if __name__ == "__main__":
    main()
