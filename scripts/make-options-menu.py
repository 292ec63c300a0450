#!/usr/bin/env python3
"""Writes the options panel of data/Menu/source/Korvath.guitext: the profile page (the profile
list, the profile and player name fields, New, Use and Delete), the four controls pages
(Common, Infantry, Land/Sea, Air: one row per control with its primary and alternate input;
a click on either waits for the next input), with Save and Default, and the video page (the
display-mode list, the performance level and the graphics options, each stepped with "<"
and ">"), with Save, Reset and Default; the sound page (quality, detail and the localized
dialog) with Save, Reset and Default, and the general page (connection, tooltips and the
minimap) with Save and Default, their tabs on the title row. The controls rows come from
input/ControlsPageTables.h. The panel replaces the chain under the options screen's cull node
("Main/ShowOptions"); the lexicon rows the panel names are kept in
data/Menu/source/Lexicon.txt. Run from the source root, then scripts/make-menu-data.py and
scripts/compile-gui-files.sh. Running it twice writes the same bytes."""
import os
import re
import sys

SOURCE = os.path.join("data", "Menu", "source", "Korvath.guitext")
TABLES = os.path.join("input", "ControlsPageTables.h")
LEXICON = os.path.join("data", "Menu", "source", "Lexicon.txt")
VOCABULARY = os.path.join("input", "InputVocabulary.cpp")

# Page number, folder of its data, tab key, tables of its rows, control ids it shows.
PAGES = [
    (1, "Common", "CONTROLS_COMMON", ["GameControlsTable", "CommonControlsTable"]),
    (2, "Infantry", "CONTROLS_INFANTRY", ["InfantryControlsTable"]),
    (3, "LandSea", "CONTROLS_LANDSEA", ["LandSeaControlsTable"]),
    (4, "Air", "CONTROLS_AIR", ["AirControlsTable"]),
]
PAGE_IDS = {
    1: [0, 1, 2, 3, 4, 5, 42, 56, 57, 58, 60, 61, 64, 65, 66, 68, 69, 70, 71, 72, 73, 74, 75, 76],
    2: [6, 7, 8, 9, 10, 11, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 59],
    3: [26, 27, 28, 29, 30, 31, 34, 35, 36, 37, 38, 39, 40, 62, 16, 17],
    4: [43, 44, 45, 46, 47, 48, 49, 50, 51, 52, 53, 54, 55, 63, 67],
}
FOLDERS = {1: "Common", 2: "Infantry", 3: "LandSea", 4: "Air"}

# The panel's own texts: key, English, German.
TEXTS = [
    ("OPTIONS_PROFILE", "Profile", "Profil"),
    ("CONTROLS_COMMON", "Common", "Allgemein"),
    ("CONTROLS_INFANTRY", "Infantry", "Infanterie"),
    ("CONTROLS_LANDSEA", "Land/Sea", "Land/See"),
    ("CONTROLS_AIR", "Air", "Luft"),
    ("CONTROLS_PRIMARY", "Primary", "Erste Taste"),
    ("CONTROLS_ALTERNATE", "Alternate", "Zweite Taste"),
    ("CONTROLS_SAVE", "Save", "Speichern"),
    ("CONTROLS_DEFAULT", "Default", "Standard"),
    ("CONTROLS_PRESS_INPUT", "Press a key or button (Escape: keep)",
     "Taste oder Knopf drücken (Escape: behalten)"),
    ("CONTROLS_CONFLICT_DETECTED", "Inputs used twice:", "Doppelt belegt:"),
    ("PROFILE_NAME", "Profile name", "Profilname"),
    ("PROFILE_PLAYER_NAME", "Player name", "Spielername"),
    ("PROFILE_NEW", "New", "Neu"),
    ("PROFILE_USE", "Use", "Verwenden"),
    ("PROFILE_DELETE", "Delete", "Löschen"),
    ("ERROR_PROFILE_NAME", "Use letters, digits, blanks, _ and - only.",
     "Nur Buchstaben, Ziffern, Leerzeichen, _ und - verwenden."),
    ("ERROR_DELETE_CUSTOM_PROFILE", "The profile Custom cannot be deleted.",
     "Das Profil Eigenes kann nicht gelöscht werden."),
    ("Custom", "Custom", "Eigenes"),
    ("Default", "Default", "Standard"),
    ("OPTIONS_VIDEO", "Video", "Grafik"),
    ("VIDEO_DISPLAY_MODE", "Display mode", "Bildschirmmodus"),
    ("VIDEO_PERFORMANCE", "Performance", "Leistung"),
    ("VIDEO_DETAIL_TEXTURE", "Texture detail", "Texturdetails"),
    ("VIDEO_GRAPHICS_QUALITY", "Graphics quality", "Grafikqualität"),
    ("VIDEO_EFFECTS_QUALITY", "Effects quality", "Effektqualität"),
    ("VIDEO_VIEW_DISTANCE", "View distance (%)", "Sichtweite (%)"),
    ("VIDEO_SHADOWS", "Shadows", "Schatten"),
    ("VIDEO_LIGHTMAPS", "Light maps", "Lightmaps"),
    ("VIDEO_ENVIRONMENT_MAPPING", "Reflections", "Spiegelungen"),
    ("VIDEO_RENDER_SPAWN_MENU", "World behind spawn screen", "Welt hinter dem Spawn-Menü"),
    ("VIDEO_LOW", "Low", "Niedrig"),
    ("VIDEO_MEDIUM", "Medium", "Mittel"),
    ("VIDEO_HIGH", "High", "Hoch"),
    ("VIDEO_ON", "On", "An"),
    ("VIDEO_OFF", "Off", "Aus"),
    ("VIDEO_RESET", "Reset", "Zurücksetzen"),
    ("OPTIONS_SOUND", "Sound", "Sound"),
    ("OPTIONS_GENERAL", "General", "Allgemeines"),
    ("SOUND_QUALITY", "Sound quality", "Klangqualität"),
    ("SOUND_DETAIL", "Sound detail", "Klangdetails"),
    ("SOUND_LOCALIZED_DIALOG", "Voices in the menu language", "Stimmen in der Menüsprache"),
    ("GENERAL_LINE_SPEED", "Connection", "Verbindung"),
    ("GENERAL_LINE_MODEM", "Modem", "Modem"),
    ("GENERAL_LINE_ISDN", "ISDN", "ISDN"),
    ("GENERAL_LINE_BROADBAND", "Broadband", "Breitband"),
    ("GENERAL_LINE_LAN", "LAN", "LAN"),
    ("GENERAL_TOOLTIPS", "Tooltips", "Tooltips"),
    ("GENERAL_MINIMAP_TRANSPARENCY", "Minimap transparency (%)", "Minikarte transparent (%)"),
    ("GENERAL_STATIC_MINIMAP", "Minimap north up", "Minikarte genordet"),
    ("OPTIONS_SAVED", "The settings were saved.", "Die Einstellungen wurden gespeichert."),
    ("OPTIONS_NOT_SAVED", "A settings file could not be written.",
     "Eine Einstellungsdatei konnte nicht geschrieben werden."),
    ("MWheelUp", "Wheel up", "Rad hoch"),
    ("MWheelDown", "Wheel down", "Rad runter"),
    ("CONTROL_MOVE", "Forward", "Vorwärts"),
    ("CONTROL_MOVE_NEG", "Back", "Rückwärts"),
    ("CONTROL_STRAFE", "Strafe right", "Seitwärts rechts"),
    ("CONTROL_STRAFE_NEG", "Strafe left", "Seitwärts links"),
    # What the keys do on foot, as the players' guide names them: Space jumps, G picks up a kit.
    ("CONTROL_ACTION", "Jump", "Springen"),
    ("CONTROL_DROP", "Pick up kit", "Kit aufnehmen"),
]

# Rows of a page that read better under a name of their own: (page, action) -> lexicon key.
PAGE_LABELS = {(2, "c_PIThrottle"): "CONTROL_MOVE", (2, "c_PIYaw"): "CONTROL_STRAFE"}

# The names of the inputs as the controls pages show them (KVMenu::getInputDisplayText looks
# the input's name up; character keys show their character instead).
KEY_NAMES = {
    "Escape": ("Escape", "Esc"), "Minus": ("-", "-"), "Equals": ("=", "="),
    "Backspace": ("Backspace", "Rücktaste"), "Tab": ("Tab", "Tab"), "Enter": ("Enter", "Eingabe"),
    "LeftCtrl": ("Left Ctrl", "Strg links"), "RightCtrl": ("Right Ctrl", "Strg rechts"),
    "LeftShift": ("Left Shift", "Umschalt links"), "RightShift": ("Right Shift", "Umschalt rechts"),
    "LeftAlt": ("Left Alt", "Alt"), "RightAlt": ("Right Alt", "Alt Gr"),
    "LeftWin": ("Left Windows", "Windows links"), "RightWin": ("Right Windows", "Windows rechts"),
    "AppMenu": ("Menu", "Menü"), "Space": ("Space", "Leertaste"), "Capital": ("Caps Lock", "Feststelltaste"),
    "Grave": ("`", "^"), "Numlock": ("Num Lock", "Num"), "ScrollLock": ("Scroll Lock", "Rollen"),
    "PrintScreen": ("Print Screen", "Druck"), "Pause": ("Pause", "Pause"),
    "Home": ("Home", "Pos1"), "End": ("End", "Ende"), "Insert": ("Insert", "Einfg"), "Delete": ("Delete", "Entf"),
    "PageUp": ("Page Up", "Bild auf"), "PageDown": ("Page Down", "Bild ab"),
    "ArrowUp": ("Up", "Pfeil hoch"), "ArrowDown": ("Down", "Pfeil runter"),
    "ArrowLeft": ("Left", "Pfeil links"), "ArrowRight": ("Right", "Pfeil rechts"),
    "Multiply": ("Numpad *", "Ziffernblock *"), "Subtract": ("Numpad -", "Ziffernblock -"),
    "Add": ("Numpad +", "Ziffernblock +"), "Divide": ("Numpad /", "Ziffernblock /"),
    "Decimal": ("Numpad .", "Ziffernblock ,"), "NumpadEnter": ("Numpad Enter", "Ziffernblock Eingabe"),
    "NumpadEquals": ("Numpad =", "Ziffernblock ="), "NumpadComma": ("Numpad ,", "Ziffernblock ,"),
    "OEM_102": ("<", "<"),
}
MOUSE_NAMES = [("Mouse_IDAxis_0", "Mouse X", "Maus X"), ("Mouse_IDAxis_1", "Mouse Y", "Maus Y"),
               ("Mouse_IDAxis_2", "Mouse wheel", "Mausrad"),
               ("Mouse_IDButton_0", "Left mouse button", "Linke Maustaste"),
               ("Mouse_IDButton_1", "Right mouse button", "Rechte Maustaste"),
               ("Mouse_IDButton_2", "Middle mouse button", "Mittlere Maustaste")]


def input_names():
    """(lexicon key, English, German) of every key, mouse and controller input name."""
    text = open(VOCABULARY, encoding="utf-8").read()
    rows = []
    for name in re.findall(r'\{"IDKey_(\w+)", \d+\}', text):
        if name[0] == "f" and name[1:].isdigit():
            continue  # the lower-case spelling of a function key
        if name in KEY_NAMES:
            english, german = KEY_NAMES[name]
        elif re.fullmatch(r"F\d+", name):
            english = german = name
        elif name.startswith("Numpad") and name[6:].isdigit():
            english, german = "Numpad " + name[6:], "Ziffernblock " + name[6:]
        else:
            english = german = " ".join(re.findall(r"[A-Z][a-z]*|\d+|[a-z]+", name))
        rows.append(("IDKey_" + name, english, german))
    rows += MOUSE_NAMES
    rows += [("Mouse_IDButton_%d" % i, "Mouse button %d" % (i + 1), "Maustaste %d" % (i + 1)) for i in range(3, 8)]
    rows += [("Joystick_IDButton_%d" % i, "Controller button %d" % (i + 1), "Controller-Taste %d" % (i + 1))
             for i in range(32)]
    rows += [("Joystick_IDAxis_%d" % i, "Controller axis %d" % (i + 1), "Controller-Achse %d" % (i + 1))
             for i in range(16)]
    return rows

# Words of the action names that read better spelled out.
WORDS = {"Alt": "Alt.", "PI": "", "GI": "", "Menu": "Menu", "Lie": "Prone"}


def read_tables():
    text = open(TABLES, encoding="utf-8").read()
    tables = {}
    for name, body in re.findall(r"std::array<ControlsPageAction, \d+> (\w+)\{\{(.*?)\}\};", text, re.S):
        rows = []
        for action, mode, ident in re.findall(r'\{"(\w+)", (\w+|\{\}), (\d+)\}', body):
            rows.append((action, mode == "{}", int(ident)))
        tables[name] = rows
    return tables


def label(action):
    words = re.findall(r"[A-Z][a-z]*|\d+", action[4:])
    return " ".join(words)


def page_rows(tables, page, table_names):
    """(control id, lexicon key, English label) in table order, each id once."""
    rows, seen = [], set()
    for name in table_names:
        for action, axis, ident in tables[name]:
            parts = [(ident, "")] + ([(ident + 1, "_NEG")] if axis else [])
            for control, suffix in parts:
                if control in seen or control not in PAGE_IDS[page]:
                    continue
                seen.add(control)
                key = PAGE_LABELS.get((page, action), "CONTROL_" + action[4:].upper()) + suffix
                english = label(action) + (" -" if suffix else (" +" if axis else ""))
                english = next((e for k, e, _ in TEXTS if k == key), english)
                rows.append((control, key, english))
    return rows


def data_folder(control):
    for page in (1, 2, 3, 4):
        if control in PAGE_IDS[page]:
            return "Options/Controls/" + FOLDERS[page] + "/"
    return ""


class Writer:
    def __init__(self):
        # Defined earlier in the file, by the main menu.
        self.defined = {"Main/ShowButtons", "Main/ShowHost", "Main/ShowJoin", "Main/ShowOptions"}

    def data(self, path, cls="vesk::quil::FloatData"):
        """A named data object: defined at its first use, referenced after it."""
        if path in self.defined:
            return '@"%s"\n' % path
        self.defined.add(path)
        # The profile page is the one shown first.
        value = "Value = 1\n" if path == "OptionsPages/Profile" else ""
        return '%s "%s" {\n%s}\n' % (cls, path, value)

    @staticmethod
    def function(path):
        return 'vesk::quil::CallFunctionAction {\nFunction = @"%s" vesk::quil::Function\n}\n' % path

    def set_value(self, path, value):
        body = "Value = %g\n" % value if value else ""
        return ("vesk::quil::SetVariableAction {\nVariable = " + self.data(path) +
                "Data = vesk::quil::FloatData {\n" + body + "}\n}\n")


def transform(x, y, w, h, node):
    return ("vesk::quil::TransformNode {\nX = %d\nY = %d\nWidth = %d\nHeight = %d\nTransformed node = " %
            (x, y, w, h)) + node


def chain(pieces):
    """Each piece is an object left open; the next piece becomes its "Next node"."""
    out = ""
    for piece in reversed(pieces):
        out = piece + ("Next node = " + out if out else "") + "}\n"
    return out


def coloured(colour, text_node):
    r, g, b = colour
    return ("vesk::quil::EffectNode {\nEffect = vesk::quil::ColorEffect {\nRed = %g\nGreen = %g\nBlue = %g\n"
            "Alpha = 1\n}\nNext node = " % (r, g, b)) + text_node + "}\n"


def text_node(string, font, centre):
    style = "KvCenterStyle" if centre else "KvStyle"
    return ("vesk::quil::KvTextNode {\nString = " + string + "Style = vesk::quil::%s {\n\"Font handle\" = \"%s\"\n}\n"
            "Type = vesk::quil::FloatData {\nValue = 0\n}\n}\n" % (style, font))


def lexicon_string(key):
    return ('vesk::quil::KvLocaleStringData {\nLocale = @"Locale/Locale"\nValid = @"Locale/Valid"\n'
            'String Id = vesk::quil::StringData {\nString = "%s"\n}\n}\n' % key)


def text_piece(x, y, w, h, string, font="Trebuchet MS14.dif", colour=(0.85, 0.88, 0.8), centre=True):
    """A transform left open around a coloured text."""
    return transform(x, y, w, h, coloured(colour, text_node(string, font, centre)))


def button_piece(writer, x, y, w, h, actions, caption, font="Trebuchet MS14.dif"):
    node = ("vesk::quil::KvButtonNode {\nPicture = \"button.tga\"\nMouse over picture = \"button_over.tga\"\n"
            "Width = %d\nHeight = %d\nAction = vesk::quil::ActionListAction {\nAction list = [\n" % (w, h) +
            "".join(actions) + "]\n}\nNext node = " +
            transform(0, (h - 16) // 2, w, 16, coloured((0.95, 0.93, 0.82), text_node(caption, font, True))) +
            "}\n}\n")
    return transform(x, y, w, h, node)


def cull_piece(writer, path, inner):
    return "vesk::quil::CullNode {\nData = " + writer.data(path) + "Next node = " + inner + "}\n"


def picture_piece(x, y, w, h, picture):
    return transform(x, y, w, h, 'vesk::quil::PictureNode {\nPicture = "%s"\n}\n' % picture)


TABS = ["OptionsPages/Profile", "OptionsPages/Common", "OptionsPages/Infantry", "OptionsPages/LandSea",
        "OptionsPages/Air", "OptionsPages/Video", "OptionsPages/Sound", "OptionsPages/General"]
TAB_KEYS = ["OPTIONS_PROFILE"] + [p[2] for p in PAGES] + ["OPTIONS_VIDEO", "OPTIONS_SOUND", "OPTIONS_GENERAL"]
# Where each tab sits: the first six in a row under the title, the last two on the title's row
# at its right.
TAB_PLACES = [(22 + i * 128, 104) for i in range(6)] + [(534, 66), (662, 66)]
# The pages whose saved settings are read afresh each time their tab opens.
TAB_LOADS = {"OptionsPages/Video": "Options/Video/LoadVideoOptions",
             "OptionsPages/Sound": "Options/Sound/LoadSoundOptions",
             "OptionsPages/General": "Options/General/LoadGeneralOptions"}


def tab_actions(writer, shown):
    actions = [writer.set_value(path, 1 if path == shown else 0) for path in TABS]
    actions.append(writer.set_value("Options/Controls/WaitForKey", 0))
    if shown == TABS[0]:
        actions.append(writer.function("Profile/InitProfile"))
    else:
        # Past the profile page the option pages report their saves.
        actions.append(writer.set_value("Profile/ShowMainProfile", 0))
    if shown in TAB_LOADS:
        # The saved settings (and for video a fresh display-mode list) each time the page opens.
        actions += [writer.set_value("Options/ShowConfirmText", 0), writer.function(TAB_LOADS[shown])]
    return actions


def profile_page(writer):
    pieces = [
        # The player names start 250 pixels into the node and the profile names 400 (the
        # columns' places): the node begins off the panel, so that both fit beside the fields.
        transform(-190, 160, 650, 300, "vesk::quil::KvNewListBoxNode {\nListbox data = " +
                  writer.data("Profile/ProfileList", "vesk::quil::KvListBoxData") +
                  'Font = "Trebuchet MS14.dif"\nSelect action = vesk::quil::ActionListAction {\nAction list = [\n' +
                  writer.function("Profile/SelectProfile") + "]\n}\nRow height = 22\nBorder or not = false\n"
                  "Select color red = 0.38\nSelect color green = 0.46\nSelect color blue = 0.26\n"
                  "Select color alpha = 1\n}\n"),
        text_piece(490, 160, 250, 20, lexicon_string("PROFILE_NAME"), centre=False),
        transform(490, 184, 250, 22, "vesk::quil::KvEditNode {\nFont = \"Trebuchet MS14.dif\"\nString = " +
                  writer.data("Profile/ProfileName", "vesk::quil::StringData") +
                  "\"Max characters(-1 = no limit)\" = 24\nEditbox data = " +
                  writer.data("ConfirmEdit/ConfirmEditProfileName", "vesk::quil::KvEditData") + "}\n"),
        text_piece(490, 220, 250, 20, lexicon_string("PROFILE_PLAYER_NAME"), centre=False),
        transform(490, 244, 250, 22, "vesk::quil::KvEditNode {\nFont = \"Trebuchet MS14.dif\"\nString = " +
                  writer.data("Options/General/PlayerName", "vesk::quil::StringData") +
                  "\"Max characters(-1 = no limit)\" = 24\nEditbox data = " +
                  writer.data("ConfirmEdit/ConfirmEditPlayerName", "vesk::quil::KvEditData") + "}\n"),
        button_piece(writer, 490, 290, 120, 32, [writer.function("Profile/NewProfile")], lexicon_string("PROFILE_NEW")),
        button_piece(writer, 620, 290, 120, 32, [writer.set_value("Profile/ShowProfileError", 0),
                                                 writer.function("Profile/UseProfile")],
                     lexicon_string("PROFILE_USE")),
        button_piece(writer, 490, 330, 120, 32, [writer.function("Profile/DeleteProfile")],
                     lexicon_string("PROFILE_DELETE")),
        transform(490, 380, 250, 60, cull_piece(writer, "Profile/ShowProfileError", coloured(
            (0.95, 0.45, 0.3), text_node(lexicon_string("ERROR_PROFILE_NAME"), "Trebuchet MS11.dif", False)))),
    ]
    return cull_piece(writer, TABS[0], chain(pieces))


ROWS_TOP = 164
ROW_HEIGHT = 14


def controls_page(writer, tables, page, folder, table_names):
    rows = page_rows(tables, page, table_names)
    pieces = [
        text_piece(330, 146, 170, 16, lexicon_string("CONTROLS_PRIMARY"), "Trebuchet MS11.dif"),
        text_piece(520, 146, 170, 16, lexicon_string("CONTROLS_ALTERNATE"), "Trebuchet MS11.dif"),
    ]
    # Rows as high as the small font's letters, descenders included.
    for i, (control, key, _) in enumerate(rows):
        y = ROWS_TOP + i * ROW_HEIGHT
        pieces.append(text_piece(80, y, 240, ROW_HEIGHT, lexicon_string(key), "Trebuchet MS11.dif", centre=False))
        for slot, (x, family, name) in enumerate([(330, "Primary", "Key"), (520, "Alternate", "AltKey")]):
            actions = [writer.set_value("Options/Controls/Key/ActiveKey", control),
                       writer.set_value("Options/Controls/Alternate", slot),
                       writer.set_value("Options/Controls/WaitForKey", 1)]
            shown = writer.data("%s%s/%s%d" % (data_folder(control), family, name, control + 1),
                                "vesk::quil::WstringData")
            pieces.append(button_piece(writer, x, y, 170, ROW_HEIGHT, actions, shown, "Trebuchet MS11.dif"))
    pieces += [
        text_piece(60, 146, 260, 16, writer.data("Options/Controls/Conflict/ConflictText", "vesk::quil::WstringData"),
                   "Trebuchet MS11.dif", (0.95, 0.45, 0.3), centre=False),
        transform(60, 502, 680, 16, cull_piece(writer, "Options/Controls/WaitForKey", coloured(
            (0.95, 0.72, 0.25), text_node(lexicon_string("CONTROLS_PRESS_INPUT"), "Trebuchet MS11.dif", True)))),
        button_piece(writer, 200, 520, 180, 26, [writer.function("Options/Controls/SaveAllControls")],
                     lexicon_string("CONTROLS_SAVE")),
        button_piece(writer, 420, 520, 180, 26, [writer.function("Options/Controls/DefaultAllControls")],
                     lexicon_string("CONTROLS_DEFAULT")),
    ]
    return cull_piece(writer, "OptionsPages/" + folder, chain(pieces)), rows


def plain_string(text):
    return 'vesk::quil::StringData {\nString = "%s"\n}\n' % text


def equal_data(writer, path, value):
    return ("vesk::quil::EqualData {\n\"Data 1\" = " + writer.data(path) +
            "\"Data 2\" = vesk::quil::FloatData {\n%s}\n}\n" % ("Value = %g\n" % value if value else ""))


def shown_when(condition, x, y, w, h, key, colour=(0.95, 0.93, 0.82), font="Trebuchet MS14.dif"):
    """A text at the place, drawn while the condition data is true."""
    return transform(x, y, w, h, "vesk::quil::CullNode {\nData = " + condition + "Next node = " +
                     coloured(colour, text_node(lexicon_string(key), font, True)) + "}\n")


def shown_while(writer, path, value, inner):
    """A cull node that shows the inner node while the data holds the value."""
    return "vesk::quil::CullNode {\nData = " + equal_data(writer, path, value) + "Next node = " + inner + "}\n"


def question_piece(writer, path, key, yes_actions, no_actions):
    """A full-screen transform, left open, holding a question box with Yes and No: shown while
    the data is 1."""
    box = chain([
        picture_piece(180, 230, 440, 140, "list_back.tga"),
        text_piece(180, 256, 440, 24, lexicon_string(key)),
        button_piece(writer, 220, 310, 160, 36, yes_actions, lexicon_string("MENU_YES")),
        button_piece(writer, 420, 310, 160, 36, no_actions, lexicon_string("MENU_NO")),
    ])
    return transform(0, 0, 800, 600, shown_while(writer, path, 1, box))


def page_asking_to_leave(writer, title, confirmation, pieces, start):
    """A page (panel, rules and title) whose pieces give way to the question "Leave the running
    game?" while the confirmation data is 1 (the start function sets it so while a game runs):
    Yes sets it to 2 and runs the start function again, No sets it back to 0."""
    question = question_piece(writer, confirmation, "CONFIRMATION_LEAVE_GAME",
                              [writer.set_value(confirmation, 2), writer.function(start)],
                              [writer.set_value(confirmation, 0)])
    return chain([
        picture_piece(0, 60, 800, 490, "menu_panel.tga"),
        picture_piece(0, 60, 800, 2, "menu_rule.tga"),
        picture_piece(0, 548, 800, 2, "menu_rule.tga"),
        text_piece(0, 68, 800, 30, title, "Trebuchet MS18.dif", (0.95, 0.72, 0.25)),
        transform(0, 0, 800, 600, shown_while(writer, confirmation, 0, chain(pieces))),
        question,
    ])


def modify(writer, path, step, limit):
    return ("vesk::quil::ModifyVariableAction {\nVariable = " + writer.data(path) +
            "\"Modify value\" = %g\n\"Limit value\" = %g\n}\n" % (step, limit))


# Video rows: data name, label key, lowest, highest, step, value texts (value, key) or None
# for the number itself.
VIDEO_ROWS = [
    ("Performance", "VIDEO_PERFORMANCE", 0, 3, 1,
     [(0, "Custom"), (1, "VIDEO_LOW"), (2, "VIDEO_MEDIUM"), (3, "VIDEO_HIGH")]),
    ("DetailTexture", "VIDEO_DETAIL_TEXTURE", 1, 5, 1, None),
    ("GraphicsQuality", "VIDEO_GRAPHICS_QUALITY", 1, 3, 1, [(1, "VIDEO_LOW"), (2, "VIDEO_MEDIUM"), (3, "VIDEO_HIGH")]),
    ("EffectsQuality", "VIDEO_EFFECTS_QUALITY", 1, 3, 1, [(1, "VIDEO_LOW"), (2, "VIDEO_MEDIUM"), (3, "VIDEO_HIGH")]),
    ("Viewdistance", "VIDEO_VIEW_DISTANCE", 20, 100, 10, None),
    ("Shadows", "VIDEO_SHADOWS", 0, 1, 1, [(0, "VIDEO_OFF"), (1, "VIDEO_ON")]),
    ("Lightmaps", "VIDEO_LIGHTMAPS", 0, 1, 1, [(0, "VIDEO_OFF"), (1, "VIDEO_ON")]),
    ("EnvironmentMapping", "VIDEO_ENVIRONMENT_MAPPING", 0, 1, 1, [(0, "VIDEO_OFF"), (1, "VIDEO_ON")]),
    ("RenderWhenSpawnMenu", "VIDEO_RENDER_SPAWN_MENU", 0, 1, 1, [(0, "VIDEO_OFF"), (1, "VIDEO_ON")]),
]


def video_page(writer):
    folder = "Options/Video/"
    pieces = [
        text_piece(60, 150, 220, 18, lexicon_string("VIDEO_DISPLAY_MODE"), centre=False),
        # The list's texts start 200 pixels in (its column's place): the node begins off the panel.
        transform(-130, 172, 400, 264, "vesk::quil::KvNewListBoxNode {\nListbox data = " +
                  writer.data(folder + "DisplayModeList", "vesk::quil::KvListBoxData") +
                  'Font = "Trebuchet MS14.dif"\nSelect action = vesk::quil::ActionListAction {\nAction list = [\n' +
                  writer.function(folder + "SelectDisplayModeList") + "]\n}\nRow height = 22\n"
                  "Border or not = false\nSelect color red = 0.38\nSelect color green = 0.46\n"
                  "Select color blue = 0.26\nSelect color alpha = 1\n}\n"),
        button_piece(writer, 288, 172, 32, 28, [writer.function(folder + "ScrollUpDisplayModeList")], plain_string("<")),
        button_piece(writer, 288, 408, 32, 28, [writer.function(folder + "ScrollDownDisplayModeList")], plain_string(">")),
    ]
    after = {"Performance": [writer.function(folder + "ChangeVideoPerformance")]}
    pieces += stepped_rows(writer, folder, VIDEO_ROWS, after)
    pieces += page_buttons(writer, folder, [("SaveVideoOptions", "CONTROLS_SAVE"), ("ResetVideoOptions", "VIDEO_RESET"),
                                            ("DefaultVideoOptions", "CONTROLS_DEFAULT")])
    return cull_piece(writer, "OptionsPages/Video", chain(pieces))


def stepped_rows(writer, folder, rows, after=None, top=156, pitch=32):
    """One row per setting: its label, "<", the value (its text or the number) and ">"."""
    pieces = []
    for i, (name, key, lowest, highest, step, texts) in enumerate(rows):
        y = top + i * pitch
        path = folder + name
        extra = (after or {}).get(name, [])
        pieces += [
            text_piece(350, y + 4, 230, 18, lexicon_string(key), centre=False),
            button_piece(writer, 586, y, 28, 26, [modify(writer, path, -step, lowest)] + extra, plain_string("<")),
            button_piece(writer, 712, y, 28, 26, [modify(writer, path, step, highest)] + extra, plain_string(">")),
        ]
        if texts is None:
            pieces.append(text_piece(616, y + 4, 94, 18, writer.data(path)))
        else:
            pieces += [shown_when(equal_data(writer, path, value), 616, y + 4, 94, 18, text) for value, text in texts]
    return pieces


def page_buttons(writer, folder, buttons):
    """The save status line and the page's buttons (function name, caption key), left to right."""
    pieces = [
        shown_when(equal_data(writer, "Options/ShowConfirmText", 3), 60, 470, 680, 18, "OPTIONS_SAVED",
                   (0.95, 0.72, 0.25), "Trebuchet MS11.dif"),
        shown_when(equal_data(writer, "Options/ShowConfirmText", 4), 60, 470, 680, 18, "OPTIONS_NOT_SAVED",
                   (0.95, 0.45, 0.3), "Trebuchet MS11.dif"),
    ]
    for i, (function, key) in enumerate(buttons):
        pieces.append(button_piece(writer, 130 + i * 185, 506, 170, 28, [writer.function(folder + function)],
                                   lexicon_string(key)))
    return pieces


# Sound rows: quality 0 medium, 1 high; detail 1 to 3.
SOUND_ROWS = [
    ("Quality", "SOUND_QUALITY", 0, 1, 1, [(0, "VIDEO_MEDIUM"), (1, "VIDEO_HIGH")]),
    ("SoundDetail", "SOUND_DETAIL", 1, 3, 1, [(1, "VIDEO_LOW"), (2, "VIDEO_MEDIUM"), (3, "VIDEO_HIGH")]),
    ("LocalizedDialog", "SOUND_LOCALIZED_DIALOG", 0, 1, 1, [(0, "VIDEO_OFF"), (1, "VIDEO_ON")]),
]

# General rows: the connection 0 to 3, the tooltips, the minimap's transparency and its
# north-up mode.
GENERAL_ROWS = [
    ("LineSpeed", "GENERAL_LINE_SPEED", 0, 3, 1,
     [(0, "GENERAL_LINE_MODEM"), (1, "GENERAL_LINE_ISDN"), (2, "GENERAL_LINE_BROADBAND"), (3, "GENERAL_LINE_LAN")]),
    ("ToolTip", "GENERAL_TOOLTIPS", 0, 1, 1, [(0, "VIDEO_OFF"), (1, "VIDEO_ON")]),
    ("MinimapTransparency", "GENERAL_MINIMAP_TRANSPARENCY", 0, 90, 10, None),
    ("StaticMinimap", "GENERAL_STATIC_MINIMAP", 0, 1, 1, [(0, "VIDEO_OFF"), (1, "VIDEO_ON")]),
]


def sound_page(writer):
    folder = "Options/Sound/"
    pieces = stepped_rows(writer, folder, SOUND_ROWS)
    pieces += page_buttons(writer, folder, [("SaveSoundOptions", "CONTROLS_SAVE"), ("ResetSoundOptions", "VIDEO_RESET"),
                                            ("DefaultSoundOptions", "CONTROLS_DEFAULT")])
    return cull_piece(writer, "OptionsPages/Sound", chain(pieces))


def general_page(writer):
    folder = "Options/General/"
    pieces = stepped_rows(writer, folder, GENERAL_ROWS)
    pieces += page_buttons(writer, folder, [("SaveGeneralOptions", "CONTROLS_SAVE"),
                                            ("DefaultGeneralOptions", "CONTROLS_DEFAULT")])
    return cull_piece(writer, "OptionsPages/General", chain(pieces))


def options_panel(tables):
    writer = Writer()
    pieces = [
        picture_piece(0, 60, 800, 490, "menu_panel.tga"),
        picture_piece(0, 60, 800, 2, "menu_rule.tga"),
        picture_piece(0, 548, 800, 2, "menu_rule.tga"),
        text_piece(0, 68, 800, 30, lexicon_string("MENU_OPTIONS"), "Trebuchet MS18.dif", (0.95, 0.72, 0.25)),
    ]
    for path, key, (x, y) in zip(TABS, TAB_KEYS, TAB_PLACES):
        pieces.append(button_piece(writer, x, y, 116, 32, tab_actions(writer, path), lexicon_string(key)))
    pieces.append(transform(0, 0, 800, 600, profile_page(writer)))
    all_rows = []
    for page, folder, _, table_names in PAGES:
        node, rows = controls_page(writer, tables, page, folder, table_names)
        pieces.append(transform(0, 0, 800, 600, node))
        all_rows += rows
    pieces.append(transform(0, 0, 800, 600, video_page(writer)))
    pieces.append(transform(0, 0, 800, 600, sound_page(writer)))
    pieces.append(transform(0, 0, 800, 600, general_page(writer)))
    back = [writer.set_value("Options/Controls/WaitForKey", 0), writer.set_value("Main/ShowButtons", 1),
            writer.set_value("Main/ShowHost", 0), writer.set_value("Main/ShowJoin", 0),
            writer.set_value("Main/ShowOptions", 0)]
    pieces.append(button_piece(writer, 280, 556, 240, 36, back, lexicon_string("MENU_BACK")))
    return chain(pieces), all_rows


def block_end(lines, start):
    """The index of the line that closes the block opened on the start line."""
    end, level = start, 0
    while True:
        level += lines[end].count("{") + lines[end].count("[") - lines[end].count("}") - lines[end].count("]")
        if level == 0:
            return end
        end += 1


def splice(source, panel, flag="Main/ShowOptions"):
    """The source with the chain under the screen's cull node (the options screen's unless
    another flag is named) replaced by the panel."""
    lines = source.splitlines(keepends=True)
    marker = next(i for i, l in enumerate(lines) if 'FloatData "%s"' % flag in l and "Data =" in l)
    # The cull node's data object closes on the next line (after its value, when it has one);
    # its chain follows.
    start = marker + 2
    if lines[marker + 1].strip().startswith("Value ="):
        start += 1
    if not lines[start].strip().startswith("Next node ="):
        sys.exit("unexpected %s screen layout at line %d" % (flag, start + 1))
    depth = (len(lines[start]) - len(lines[start].lstrip())) // 4
    end = block_end(lines, start)
    # The panel nests a hundred levels deep: its lines are not indented, to keep the file small.
    return "".join(lines[:start]) + "    " * depth + "Next node = " + panel + "".join(lines[end + 1:])


def update_lexicon(rows, texts=TEXTS):
    """Adds the rows the panel names that the table lacks; the panel's own texts replace the
    table's rows of their keys."""
    lines = open(LEXICON, encoding="utf-8").read().splitlines()
    own = {key: "%s\t%s\t%s" % (key, english, german) for key, english, german in texts}
    lines = [own.get(line.split("\t")[0], line) if line and not line.startswith("#") else line for line in lines]
    keys = {line.split("\t")[0] for line in lines if line and not line.startswith("#")}
    wanted = list(texts) + [(key, english, english) for _, key, english in rows] + input_names()
    for key, english, german in wanted:
        if key not in keys:
            lines.append("%s\t%s\t%s" % (key, english, german))
            keys.add(key)
    open(LEXICON, "w", encoding="utf-8").write("\n".join(lines) + "\n")


def main():
    tables = read_tables()
    panel, rows = options_panel(tables)
    source = open(SOURCE, encoding="utf-8").read()
    open(SOURCE, "w", encoding="utf-8").write(splice(source, panel))
    update_lexicon(rows)


if __name__ == "__main__":
    main()
