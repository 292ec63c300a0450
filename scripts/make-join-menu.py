#!/usr/bin/env python3
"""Writes the join panel of data/Menu/source/Korvath.guitext: two pages behind the tabs
"Internet servers" and "LAN servers". The internet page: the server list with its headings
(a click sorts up, the small button beside it down), Update, Refresh, Join, and the filter and
add-server fields below the list. The LAN page: the local network's server list with its
headings, Update and Join. The panel replaces the chain under the join screen's cull node
("Main/ShowJoin"); the main menu's Join button also starts the internet page and loads the
server list cache, a tab hides the other page and starts its own, and Back hides the page
(the internet page saves the cache). The menu host's "Navigate" 7 ("+goToInterface 7") shows
the join screen on its LAN page. The node helpers are those of scripts/make-options-menu.py;
the lexicon rows the panel names are kept in data/Menu/source/Lexicon.txt. Run from the source
root, then scripts/make-menu-data.py and scripts/compile-gui-files.sh. Running it twice writes
the same bytes.

Both pages have Server info, which shows the selected server's name, address, ping, players
and rules in the pages' place until Close. While a game runs, Join first asks whether to leave
it (the question stands in the pages' place until Yes or No)."""
import os
import sys

SOURCE = os.path.join("data", "Menu", "source", "Korvath.guitext")


sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from menu_nodes import options_module  # noqa: E402

om = options_module()

# The panel's own texts: key, English, German.
TEXTS = [
    ("JOIN_INTERNET", "Internet servers", "Internet-Server"),
    ("JOIN_LAN", "LAN servers", "LAN-Server"),
    ("JOIN_HEAD_SERVER", "Server", "Server"),
    ("JOIN_HEAD_PLAYERS", "Players", "Spieler"),
    ("JOIN_HEAD_PING", "Ping", "Ping"),
    ("JOIN_HEAD_GAME", "Game", "Spiel"),
    ("JOIN_HEAD_MAP", "Map", "Karte"),
    ("JOIN_SORT_DOWN", "v", "v"),
    ("JOIN_UPDATE", "Update", "Aktualisieren"),
    ("JOIN_REFRESH", "Refresh", "Erneut abfragen"),
    ("JOIN_JOIN", "Join", "Beitreten"),
    ("JOIN_FILTER", "Filter", "Filtern"),
    ("JOIN_ADD_SERVER", "Add server", "Server hinzufügen"),
    ("JOIN_ADDRESS", "Address", "Adresse"),
    ("JOIN_PORT", "Port", "Port"),
    ("JOIN_SERVERS", "Servers", "Server"),
    ("ERROR_INVALID_FILTER", "The filter is not valid.", "Der Filter ist ungültig."),
    ("ADD_SERVER_ALREADY_EXISTS_LOCAL", "The server is on the local network list already.",
     "Der Server steht schon in der Liste des lokalen Netzes."),
    ("LOADING_PRESS_ESCAPE_TO_CANCEL", "Press Escape to cancel", "Escape bricht ab"),
    ("BRIEFING_CONNECT", "Connecting to", "Verbinde mit"),
    ("RIDEZUREZIR_MS", "ms", "ms"),
    ("JOIN_SERVER_INFO", "Server info", "Serverinfo"),
    ("SERVERINFO_PLAYERS", "Players", "Spieler"),
    ("SERVERINFO_RULES", "Settings", "Einstellungen"),
    ("SERVERINFO_CLOSE", "Close", "Schließen"),
]

# Both pages' headings stand over the texts of the server lists' columns 2 to 6 (at 30, 290,
# 360, 430 and 540 in the list at x 30, whose texts start 10 pixels in: the menu host's
# column set-up).
# Heading text, x, width, sort action stem (page "Headings"); the sort-down button follows.
HEADINGS = [
    ("JOIN_HEAD_SERVER", 70, 180, "SortServer"),
    ("JOIN_HEAD_PLAYERS", 330, 50, "SortPlayers"),
    ("JOIN_HEAD_PING", 400, 50, "SortPing"),
    ("JOIN_HEAD_GAME", 470, 90, "SortGame"),
    ("JOIN_HEAD_MAP", 580, 150, "SortMap"),
]

# The LAN page's headings: text, x, width.
LAN_HEADINGS = [
    ("JOIN_HEAD_SERVER", 70, 200),
    ("JOIN_HEAD_PLAYERS", 330, 60),
    ("JOIN_HEAD_PING", 400, 60),
    ("JOIN_HEAD_GAME", 470, 100),
    ("JOIN_HEAD_MAP", 580, 150),
]

# The filter fields: label, string data, edit data.
FILTERS = [
    ("JOIN_HEAD_SERVER", "Filter/ServerFilter", "Filter/FilterServerEditData"),
    ("JOIN_HEAD_PLAYERS", "Filter/PlayersFilter", "Filter/FilterPlayersEditData"),
    ("JOIN_HEAD_PING", "Filter/PingFilter", "Filter/FilterPingEditData"),
    ("JOIN_HEAD_GAME", "Filter/GameFilter", "Filter/FilterGameTypeEditData"),
    ("JOIN_HEAD_MAP", "Filter/MapFilter", "Filter/FilterMapEditData"),
]


def edit_field(writer, x, y, w, string_path, edit_path, characters):
    return om.transform(x, y, w, 22, "vesk::quil::KvEditNode {\nFont = \"Trebuchet MS11.dif\"\nString = " +
                        writer.data(string_path, "vesk::quil::StringData") +
                        "\"Max characters(-1 = no limit)\" = %d\nEditbox data = " % characters +
                        writer.data(edit_path, "vesk::quil::KvEditData") + "}\n")


def port_field(writer, x, y, w):
    return om.transform(x, y, w, 22, "vesk::quil::KvEditNodeInt {\nFont = \"Trebuchet MS11.dif\"\nInt = " +
                        writer.data("Join/AddServer/Port", "vesk::quil::FloatData") +
                        "String = vesk::quil::StringData {\n}\n\"Min value (-1 = no limit)\" = 1\n"
                        "\"Max value (-1 = no limit)\" = 65535\nEditbox data = " +
                        writer.data("ConfirmEdit/ConfirmEditJoinServerPort", "vesk::quil::KvEditData") + "}\n")


class Writer(om.Writer):
    """The options panel's writer; the internet page is the one shown first."""

    def data(self, path, cls="vesk::quil::FloatData"):
        if path == INTERNET_PAGE and path not in self.defined:
            self.defined.add(path)
            return '%s "%s" {\nValue = 1\n}\n' % (cls, path)
        return super().data(path, cls)


INTERNET_PAGE = "JoinPages/Internet"
LAN_PAGE = "JoinPages/Lan"
# The menu host's "Navigate" value that opens the LAN page ("+goToInterface 7").
NAVIGATE_LAN = 7
SCREENS = ["Main/ShowButtons", "Main/ShowHost", "Main/ShowJoin", "Main/ShowOptions"]


def show_page(writer, lan):
    """Hides the other page (stops its update; the internet page saves its cache), then shows
    and starts this one."""
    if lan:
        return [writer.function("Join/Internet/PostHideInternetServers"), writer.set_value(INTERNET_PAGE, 0),
                writer.set_value(LAN_PAGE, 1), writer.function("Join/Lan/StartLanJoin")]
    return [writer.function("Join/Lan/PostHideLanServers"), writer.set_value(LAN_PAGE, 0),
            writer.set_value(INTERNET_PAGE, 1), writer.function("Join/Internet/StartInternetJoin")]


def back_actions(writer, hide):
    """Hides the page, then back to the main menu's buttons with the internet page first again."""
    return ([writer.function(hide), writer.set_value(INTERNET_PAGE, 1), writer.set_value(LAN_PAGE, 0)] +
            [writer.set_value(path, 1 if path == "Main/ShowButtons" else 0) for path in SCREENS])


def server_list(writer, list_path, select_function):
    """A page's server list under the headings; a click on a row runs the select function."""
    return om.transform(30, 130, 740, 250, "vesk::quil::KvNewListBoxNode {\nListbox data = " +
                        writer.data(list_path, "vesk::quil::KvListBoxData") +
                        'Font = "Trebuchet MS11.dif"\nSelect action = vesk::quil::ActionListAction {\n'
                        "Action list = [\n" + writer.function(select_function) +
                        "]\n}\nRow height = 18\nBorder or not = false\nSelect color red = 0.38\n"
                        "Select color green = 0.46\nSelect color blue = 0.26\nSelect color alpha = 1\n}\n")


def internet_page(writer):
    small = "Trebuchet MS11.dif"
    pieces = []
    for key, x, w, stem in HEADINGS:
        pieces.append(om.button_piece(writer, x, 104, w, 22, [writer.function("Headings/%sAsc" % stem)],
                                      om.lexicon_string(key), small))
        pieces.append(om.button_piece(writer, x + w + 2, 104, 14, 22, [writer.function("Headings/%sDesc" % stem)],
                                      om.lexicon_string("JOIN_SORT_DOWN"), small))
    pieces.append(server_list(writer, "Join/Internet/InternetServerList", "Join/Internet/SelectInternetServer"))
    for i, (key, function) in enumerate([("JOIN_UPDATE", "Join/Internet/UpdateInternetServers"),
                                         ("JOIN_REFRESH", "Join/Internet/RefreshInternetServers"),
                                         ("JOIN_JOIN", "Join/Internet/JoinInternetGame"),
                                         ("JOIN_SERVER_INFO", None)]):
        actions = open_info(writer) if function is None else [writer.function(function)]
        pieces.append(om.button_piece(writer, 30 + i * 130, 388, 120, 28, actions, om.lexicon_string(key)))
    # The filter fields, then Filter.
    for i, (key, string_path, edit_path) in enumerate(FILTERS):
        x = 30 + i * 130
        pieces.append(om.text_piece(x, 428, 120, 16, om.lexicon_string(key), small, centre=False))
        pieces.append(edit_field(writer, x, 446, 120, string_path, edit_path, 31))
    pieces.append(om.button_piece(writer, 680, 444, 90, 26, [writer.function("Filter/Filter")],
                                  om.lexicon_string("JOIN_FILTER"), small))
    # A server by its address and port: added to the list, or joined.
    pieces += [
        om.text_piece(30, 482, 200, 16, om.lexicon_string("JOIN_ADDRESS"), small, centre=False),
        edit_field(writer, 30, 500, 200, "Join/AddServer/IP1", "ConfirmEdit/ConfirmEditJoinServerIp", 63),
        om.text_piece(240, 482, 80, 16, om.lexicon_string("JOIN_PORT"), small, centre=False),
        port_field(writer, 240, 500, 80),
        om.button_piece(writer, 340, 498, 150, 26, [writer.function("Join/AddServer/AddServer")],
                        om.lexicon_string("JOIN_ADD_SERVER"), small),
        om.button_piece(writer, 500, 498, 120, 26, [writer.function("Join/AddServer/JoinAddServer")],
                        om.lexicon_string("JOIN_JOIN"), small),
    ]
    back = back_actions(writer, "Join/Internet/PostHideInternetServers")
    pieces.append(om.button_piece(writer, 280, 556, 240, 36, back, om.lexicon_string("MENU_BACK")))
    return om.cull_piece(writer, INTERNET_PAGE, om.chain(pieces))


def lan_page(writer):
    """The local network's servers: the headings, the list, Update, Join and Back."""
    small = "Trebuchet MS11.dif"
    pieces = [om.text_piece(x, 107, w, 16, om.lexicon_string(key), small, centre=False) for key, x, w in LAN_HEADINGS]
    pieces.append(server_list(writer, "Join/Lan/LanServerList", "Join/Lan/SelectLanServer"))
    for i, (key, function) in enumerate([("JOIN_UPDATE", "Join/Lan/UpdateLanServers"),
                                         ("JOIN_JOIN", "Join/Lan/JoinLanGame"),
                                         ("JOIN_SERVER_INFO", None)]):
        actions = open_info(writer) if function is None else [writer.function(function)]
        pieces.append(om.button_piece(writer, 30 + i * 130, 388, 120, 28, actions, om.lexicon_string(key)))
    back = back_actions(writer, "Join/Lan/PostHideLanServers")
    pieces.append(om.button_piece(writer, 280, 556, 240, 36, back, om.lexicon_string("MENU_BACK")))
    return om.cull_piece(writer, LAN_PAGE, om.chain(pieces))


def navigate_open(writer):
    """An action node, left open, that shows the join screen on its LAN page once while the
    menu host's "Navigate" is 7, then sets it back to -1."""
    condition = ('vesk::quil::EqualData {\n"Data 1" = ' + writer.data("Navigate", "vesk::quil::Data") +
                 '"Data 2" = vesk::quil::FloatData {\nValue = %d\n}\n}\n' % NAVIGATE_LAN)
    actions = [writer.set_value(path, 1 if path == "Main/ShowJoin" else 0) for path in SCREENS]
    actions += [writer.set_value(INTERNET_PAGE, 0), writer.set_value(LAN_PAGE, 1), writer.set_value("Navigate", -1)]
    return ("vesk::quil::CullVariableActionNode {\nVariable = " + condition +
            "Action = vesk::quil::ActionListAction {\nAction list = [\n" + "".join(actions) + "]\n}\nNext node = ")


SERVER_INFO = "Join/ShowServerInfo"
# The page stands in the pages' place only when Server info opened it (a chosen LAN row also
# sets the host's flag).
INFO_PAGE = "JoinPages/ServerInfo"


def open_info(writer):
    """Server info: the host fills the information, the page shows when it did."""
    return [writer.function("ServerInfo/ShowServerInfo"),
            "vesk::quil::SetVariableAction {\nVariable = " + writer.data(INFO_PAGE) + "Data = " +
            writer.data(SERVER_INFO) + "}\n"]


def info_list(writer, y, height, path, scroll_stem):
    """A server information list (rows are not chosen) with its scroll buttons at its right."""
    return [
        om.transform(44, y, 670, height, "vesk::quil::KvNewListBoxNode {\nListbox data = " +
                     writer.data(path, "vesk::quil::KvListBoxData") +
                     'Font = "Trebuchet MS11.dif"\nRow height = 16\nBorder or not = false\n}\n'),
        om.button_piece(writer, 716, y + 16, 28, 24, [writer.function("ServerInfo/ScrollUp" + scroll_stem)],
                        om.plain_string("^")),
        om.button_piece(writer, 716, y + height - 40, 28, 24,
                        [writer.function("ServerInfo/ScrollDown" + scroll_stem)], om.plain_string("v")),
    ]


def server_info(writer):
    """The selected server: name, address and port, ping, then the players and the rules of the
    page in use, and Close."""
    small = "Trebuchet MS11.dif"
    pieces = [
        om.picture_piece(40, 104, 720, 400, "list_back.tga"),
        om.text_piece(60, 112, 680, 26, writer.data("ServerInfo/ServerInfoName", "vesk::quil::StringData"),
                      "Trebuchet MS18.dif", (0.95, 0.72, 0.25)),
        om.text_piece(60, 144, 330, 18, writer.data("ServerInfo/ServerIpPort", "vesk::quil::StringData"),
                      centre=False),
        om.text_piece(410, 144, 330, 18, writer.data("ServerInfo/ServerPing", "vesk::quil::WstringData"),
                      centre=False),
        om.text_piece(60, 170, 330, 16, om.lexicon_string("SERVERINFO_PLAYERS"), small, centre=False),
        om.text_piece(60, 336, 330, 16, om.lexicon_string("SERVERINFO_RULES"), small, centre=False),
    ]
    for page, prefix in ((INTERNET_PAGE, ""), (LAN_PAGE, "Lan")):
        lists = (info_list(writer, 174, 160, "ServerInfo/%sPlayerInfoList" % prefix, "%sPlayerInfoList" % prefix) +
                 info_list(writer, 340, 150, "ServerInfo/%sRulesList" % prefix, "%sRulesList" % prefix))
        pieces.append(om.transform(0, 0, 800, 600, om.cull_piece(writer, page, om.chain(lists))))
    pieces.append(om.button_piece(writer, 300, 510, 200, 32, [writer.function("ServerInfo/HideServerInfo"),
                                                              writer.set_value(INFO_PAGE, 0)],
                                  om.lexicon_string("SERVERINFO_CLOSE")))
    return om.transform(0, 0, 800, 600, om.shown_while(writer, INFO_PAGE, 1, om.chain(pieces)))


# The questions before a join leaves the running game: the page's confirmation data and the
# join it answers.
QUESTIONS = [
    ("Join/Internet/ShowInternetJoinDisconnectConfirm", "Join/Internet/JoinInternetGame"),
    ("Join/Internet/ShowInternetJoinAddDisconnectConfirm", "Join/AddServer/JoinAddServer"),
    ("Join/Lan/ShowLanJoinDisconnectConfirm", "Join/Lan/JoinLanGame"),
]


def join_panel(writer):
    pages = om.chain([
        om.button_piece(writer, 170, 66, 220, 32, show_page(writer, False), om.lexicon_string("JOIN_INTERNET")),
        om.button_piece(writer, 410, 66, 220, 32, show_page(writer, True), om.lexicon_string("JOIN_LAN")),
        om.transform(0, 0, 800, 600, internet_page(writer)),
        om.transform(0, 0, 800, 600, lan_page(writer)),
    ])
    # The pages stand back while the server information or a question shows.
    for path, _ in reversed(QUESTIONS):
        pages = om.shown_while(writer, path, 0, pages)
    pieces = [
        om.picture_piece(0, 60, 800, 490, "menu_panel.tga"),
        om.picture_piece(0, 60, 800, 2, "menu_rule.tga"),
        om.picture_piece(0, 548, 800, 2, "menu_rule.tga"),
        om.transform(0, 0, 800, 600, om.shown_while(writer, INFO_PAGE, 0, pages)),
        server_info(writer),
    ]
    for path, join in QUESTIONS:
        pieces.append(om.question_piece(writer, path, "CONFIRMATION_LEAVE_GAME",
                                        [writer.set_value(path, 2), writer.function(join)],
                                        [writer.set_value(path, 0)]))
    return om.chain(pieces)


def wrap_in_navigation(source, navigation):
    """The join screen's cull node put under the navigation node (once)."""
    if '"Data 1" = vesk::quil::Data "Navigate"' in source:
        return source
    lines = source.splitlines(keepends=True)
    marker = next(i for i, l in enumerate(lines) if 'FloatData "Main/ShowJoin"' in l and "Data =" in l)
    start = marker - 1
    if lines[start].strip() != "Transformed node = vesk::quil::CullNode {":
        sys.exit("unexpected join screen layout at line %d" % (start + 1))
    end = om.block_end(lines, start)
    indent = lines[start][:len(lines[start]) - len(lines[start].lstrip())]
    opened = indent + "Transformed node = " + navigation + "vesk::quil::CullNode {\n"
    return "".join(lines[:start]) + opened + "".join(lines[start + 1:end + 1]) + indent + "}\n" + "".join(lines[end + 1:])


def start_on_join_button(source):
    """The main menu's Join button also starts the page and loads the cache (once)."""
    calls = ("vesk::quil::CallFunctionAction {\nFunction = @\"Join/Internet/StartInternetJoin\" "
             "vesk::quil::Function\n}\nvesk::quil::CallFunctionAction {\nFunction = "
             "@\"Join/Internet/LoadInternetServers\" vesk::quil::Function\n}\n")
    if "Join/Internet/StartInternetJoin" in source.split('FloatData "Main/ShowJoin"')[0]:
        return source
    lines = source.splitlines(keepends=True)
    for i, line in enumerate(lines):
        # The Join button's action that shows the join screen: its variable, then Value = 1.
        if 'Variable = @"Main/ShowJoin"' in line and "Value = 1" in lines[i + 2]:
            indent = line[:len(line) - len(line.lstrip())]
            # The set-variable action closes three lines further on.
            close = i + 4
            if lines[close].strip() != "}":
                sys.exit("unexpected Join button layout at line %d" % (close + 1))
            outer = indent[:-4]
            text = "".join((indent if l.startswith("Function") else outer) + l + "\n" for l in calls.splitlines())
            return "".join(lines[:close + 1]) + text + "".join(lines[close + 1:])
    sys.exit("no Join button found")


def main():
    source = open(SOURCE, encoding="utf-8").read()
    writer = Writer()
    # The navigation node comes first in the file: the page flags are defined there.
    navigation = navigate_open(writer)
    source = om.splice(source, join_panel(writer), "Main/ShowJoin")
    source = start_on_join_button(wrap_in_navigation(source, navigation))
    open(SOURCE, "w", encoding="utf-8").write(source)
    om.update_lexicon([], TEXTS)


if __name__ == "__main__":
    main()
