#!/usr/bin/env python3
"""Writes data/Menu/source/InGameHud.guitext: the HUD of the in-game file that the menu host's
HUD update feeds and that the in-game file's node chain links in by the path "InGameHud": the
crosshair, the instruments (hit points, reload, overheat, kit, vehicle, turret, submarine
depth, direction bar and artillery angles, recovery, parachute, flags, desertion warning), the
seat dots of the occupied vehicle, the tooltip box with its status line, and the radio keys.

The nodes are described here flat, one list per screen area; the script nests each list into
the chain of "Next node" links the GUI files use. Compile the result with
scripts/compile-gui-files.sh. Run from the source root; running it twice writes the same bytes."""
import os

SOURCE = os.path.join("data", "Menu", "source", "InGameHud.guitext")
SMALL_FONT = "Trebuchet MS11.dif"
FONT = "Trebuchet MS14.dif"
TEXT_COLOUR = (0.95, 0.93, 0.82)
KEY_COLOUR = (1.0, 0.85, 0.45)


class Obj:
    """A GUI object: class, optional path, properties in order."""

    def __init__(self, cls, path=None, **props):
        self.cls = "vesk::quil::" + cls
        self.path = path
        self.props = list(props.items())

    def set(self, name, value):
        self.props.append((name, value))
        return self


class Ref:
    def __init__(self, path):
        self.path = path


# Names with a blank written without quotes, as the other GUI sources write them.
PLAIN_NAMES = {"Next node", "Transformed node", "Data 1", "Data 2", "String Id", "Data list"}


def render_value(value, indent):
    if isinstance(value, bool):
        return "true" if value else "false"
    if isinstance(value, (int, float)):
        text = f"{value:.4f}".rstrip("0").rstrip(".")
        return text if text not in ("", "-0") else "0"
    if isinstance(value, str):
        return '"' + value.replace("\\", "\\\\").replace('"', '\\"') + '"'
    if isinstance(value, Ref):
        return f'@"{value.path}"'
    if isinstance(value, list):
        return "[ " + " ".join(render_value(v, indent) for v in value) + " ]"
    return render_obj(value, indent)


def render_obj(obj, indent):
    head = obj.cls + (f' "{obj.path}"' if obj.path else "")
    lines = [head + " {"]
    pad = " " * (indent + 4)
    for name, value in obj.props:
        key = name if name in PLAIN_NAMES or " " not in name else f'"{name}"'
        lines.append(f"{pad}{key} = {render_value(value, indent + 4)}")
    lines.append(" " * indent + "}")
    return "\n".join(lines)


# ---- data references: the first use of a host object's path declares it, later ones refer to it
declared = set()


def data(path, cls="Data"):
    if path in declared:
        return Ref(path)
    declared.add(path)
    return Obj(cls, path)


def const(value):
    return Obj("FloatData", Value=value)


def equal(path, value):
    return Obj("EqualData").set("Data 1", data(path)).set("Data 2", const(value))


def not_(d):
    return Obj("NotData", Data=d)


def both(a, b):
    return Obj("AndData").set("Data 1", a).set("Data 2", b)


def locale():
    return data("Locale/Locale", "KvLocaleData")


def locale_text(key):
    return Obj("KvLocaleStringData", Locale=locale(), Valid=data("Locale/Valid")).set(
        "String Id", Obj("StringData", String=key))


def chain(nodes):
    """Links the nodes one after the other through "Next node"; answers the first."""
    for a, b in zip(nodes, nodes[1:]):
        a.set("Next node", b)
    return nodes[0] if nodes else None


def at(x, y, w, h, node):
    return Obj("TransformNode", X=x, Y=y, Width=w, Height=h).set("Transformed node", node)


def tinted(colour, node, alpha=1.0):
    r, g, b = colour
    return Obj("EffectNode", Effect=Obj("ColorEffect", Red=r, Green=g, Blue=b, Alpha=alpha)).set(
        "Next node", node)


def text(x, y, w, h, string, font=SMALL_FONT, colour=TEXT_COLOUR, style="KvLeftOutlineStyle"):
    node = Obj("KvTextNode", String=string, Style=Obj(style, **{"Font handle": font}), Type=const(1))
    return at(x, y, w, h, tinted(colour, node))


def shown_when(condition, nodes, x=0, y=0, w=800, h=600):
    """The nodes, in a frame of their own, painted only while the condition holds."""
    return at(x, y, w, h, Obj("CullNode", Data=condition).set("Next node", chain(nodes)))


def colour_data(r, g, b, a=1.0):
    return Obj("KvColorData", Red=r, Green=g, Blue=b, Alpha=a)


def gauge(x, y, w, h, value, maximum, colour, horizontal=True):
    node = Obj("KvGaugeNode").set("color", colour_data(*colour)).set(
        "background color", colour_data(0.05, 0.06, 0.05, 0.6)).set("Data", value).set(
        "Maximum value", maximum).set("Horizontal align", horizontal)
    return at(x, y, w, h, node)


def picture(x, y, w, h, name, rotation=None):
    node = Obj("PictureNode", Picture=name)
    if rotation is not None:
        node = Obj("EffectNode", Effect=Obj("RotateEffect").set("Start angle", rotation).set(
            "Angle multiplyer", const(0))).set("Next node", node)
    return at(x, y, w, h, node)


# ---- the crosshair: the weapon's deviation widens the gap and lengthens the bars
def crosshair():
    white, black = colour_data(0.95, 0.95, 0.9, 0.9), colour_data(0, 0, 0, 0.6)
    cross = Obj("KvCrosshairNode").set("Radius", Obj("AddData").set("Data 1", data("CrossHair/Radius")).set(
        "Data 2", const(4))).set("Thickness", const(2)).set("outline thickness", const(1)).set(
        "Deviation", data("CrossHair/Deviation")).set("color", white).set("outline", black)
    # In a scope the bars close up: no gap, no spread.
    scope = Obj("KvCrosshairNode").set("Radius", const(0)).set("Thickness", const(1)).set(
        "outline thickness", const(1)).set("Deviation", const(60)).set(
        "color", colour_data(0.05, 0.05, 0.05, 0.9)).set("outline", colour_data(0.9, 0.9, 0.9, 0.4))
    # Only while alive: the flag is not cleared on death.
    return [shown_when(data("Kit/IsAlive"), [
        shown_when(both(data("CrossHair/ShowCrossHair"), equal("CrossHair/ScopeIndex", 0)),
                   [at(384, 284, 32, 32, cross)]),
        shown_when(Obj("NotEqualData").set("Data 1", Ref("CrossHair/ScopeIndex")).set("Data 2", const(0)),
                   [at(340, 240, 120, 120, scope)]),
    ])]


# ---- the soldier's and the vehicle's instruments, above the bottom row of the HUD
KITS = ["KIT_SCOUT", "KIT_ASSAULT", "KIT_ANTITANK", "KIT_MEDIC", "KIT_ENGINEER"]


def soldier():
    kits = [shown_when(equal("Kit/GameKit", k), [text(0, 0, 120, 16, locale_text(key))], 20, 486, 120, 16)
            for k, key in enumerate(KITS)]
    nations = [shown_when(equal("Kit/KitTeam", n), [picture(0, 0, 24, 16, name)], 144, 486, 24, 16)
               for n, name in ((1, "flag_north.tga"), (2, "flag_west.tga"))]
    uniforms = [shown_when(equal("Soldier/SoldierType", n), [picture(0, 0, 16, 16, name)], 172, 486, 16, 16)
                for n, name in ((1, "conp_north.tga"), (2, "conp_west.tga"))]
    return [shown_when(both(data("Kit/IsAlive"), data("Soldier/ShowSoldierIcon")), kits + nations + uniforms + [
        gauge(20, 504, 120, 10, data("Soldier/SoldierHitPoints"), data("Soldier/SoldierMaxHitPoints"),
              (0.35, 0.85, 0.35, 0.9)),
        shown_when(data("ShowParachute"), [picture(0, 0, 32, 32, "Hud/icon_parachute.tga")], 150, 504, 32, 32),
    ])]


def weapon():
    # The small digits (the maximum, the spare magazines, the second weapon's maximum) stand in
    # the block's last column, right of the magazine and total counts, within the 100 units
    # of the reload gauges (640 to 740) and above the lower one (576).
    ammo_max = [
        text(0, 0, 26, 12, data("Ammo/MaxPrimaryAmmo")),
        text(0, 12, 26, 12, data("Ammo/PrimaryMag")),
        text(0, 24, 26, 12, data("Ammo/MaxSecondaryAmmo")),
    ]
    return [
        shown_when(data("Weapon/ShowWeaponIcon"), [
            shown_when(not_(data("Ammo/UnlimitedPrimaryAmmo")), ammo_max[:2], 714, 540, 26, 24),
            shown_when(not_(data("Ammo/UnlimitedSecondaryAmmo")), ammo_max[2:], 714, 540, 26, 36),
        ]),
        shown_when(data("Kit/IsAlive"), [
            gauge(640, 528, 100, 6, data("Ammo/ReloadTime"), const(1), (0.95, 0.8, 0.3, 0.9)),
            gauge(640, 576, 100, 6, data("Ammo/ReloadTimeSecondary"), const(1), (0.95, 0.8, 0.3, 0.9)),
            shown_when(data("Overheat/ShowOverHeat"), [
                gauge(0, 0, 100, 6, data("Overheat/OverHeat"), const(1), (0.95, 0.3, 0.2, 0.9))],
                640, 518, 100, 6),
            shown_when(data("Recover/ShowRecover"), [
                gauge(0, 0, 100, 6, data("Recover/Recover"), const(1), (0.4, 0.7, 1.0, 0.9))],
                640, 508, 100, 6),
        ]),
    ]


def vehicle():
    seats = [at(4 + 14 * (i - 1), 0, 12, 12, Obj("KvOccupiedVehicleNode").set("Gui Index", i).set(
        "KvOccupiedVehicleData", data("Occupied/OccupiedData", "KvOccupiedVehicleData") if i == 1
        else Ref("Occupied/OccupiedData"))) for i in range(1, 9)]
    return [shown_when(data("Vehicle/ShowVehicleIcon"), [
        gauge(200, 504, 120, 10, data("Vehicle/VehicleHitPoints"), data("Vehicle/VehicleMaxHitPoints"),
              (0.9, 0.75, 0.3, 0.9)),
        shown_when(data("Vehicle/ShowTurretIcon"), [
            picture(0, 0, 32, 32, "Hud/icon_turret.tga", data("IconLookRotation"))], 330, 496, 32, 32),
        shown_when(Ref("Vehicle/ShowTurretIcon"), [
            gauge(0, 0, 60, 6, data("Vehicle/TurretHitPoints"), data("Vehicle/TurretMaxHitPoints"),
                  (0.9, 0.75, 0.3, 0.9))], 366, 506, 60, 6),
        at(196, 518, 120, 14, chain(seats)),
    ])]


def submarine():
    def label(y, path, max_path=None):
        nodes = [text(0, y, 60, 14, data(path))]
        if max_path:
            nodes.append(text(60, y, 60, 14, data(max_path)))
        return nodes
    depth_hud = [gauge(0, 0, 10, 120, data("Submarine/Depth"), data("Submarine/MaxDepth"),
                       (0.3, 0.6, 1.0, 0.9), horizontal=False),
                 gauge(14, 0, 10, 120, data("Submarine/WantedDepth"), data("Submarine/MaximumDepth"),
                       (0.9, 0.9, 0.4, 0.9), horizontal=False),
                 gauge(28, 0, 10, 120, data("Submarine/WaterDepth"), Ref("Submarine/MaximumDepth"),
                       (0.4, 0.4, 0.4, 0.9), horizontal=False)]
    return [shown_when(data("Submarine/ShowSubmarine"), [
        shown_when(data("Submarine/ShowDepthHud"), depth_hud, 20, 300, 40, 120),
        shown_when(data("Submarine/ShowPeriscope"),
                   [picture(0, 0, 32, 32, "Hud/icon_turret.tga", data("Submarine/DirectionAngle"))],
                   66, 300, 32, 32),
        at(66, 340, 120, 40, chain(label(0, "Submarine/DiveAngle"))),
    ])]


def direction_bar():
    return [shown_when(data("DirectionBar/ShowDirectionBar"), [
        gauge(300, 470, 200, 6, data("DirectionBar/OldDirectionBarX"), const(256), (0.5, 0.5, 0.5, 0.5)),
        gauge(510, 330, 6, 140, data("DirectionBar/OldDirectionBarY"), const(256), (0.5, 0.5, 0.5, 0.5),
              horizontal=False),
        gauge(520, 330, 6, 140, data("DirectionBar/DirectionBarYNormal"), const(256), (0.3, 0.9, 0.3, 0.6),
              horizontal=False),
        picture(380, 440, 16, 16, "Hud/icon_turret.tga", data("DirectionBar/ArtPosAngle")),
        picture(404, 440, 16, 16, "Hud/icon_turret.tga", data("DirectionBar/ArtDofAngle")),
    ])]


def alerts():
    return [
        shown_when(Obj("LessData").set("Data 1", const(0)).set("Data 2", data("Outside/OutsideTime")), [
            text(200, 250, 400, 20, data("Outside/OutsideText", "WstringData"), FONT, (1.0, 0.35, 0.3),
                 "KvCenterStyle"),
            text(200, 270, 400, 20, Ref("Outside/OutsideTime"), FONT, (1.0, 0.35, 0.3), "KvCenterStyle")]),
        # A carrier of the other team's flag: a team-2 player carries the red flag, team 1's.
        shown_when(data("RedFlagIcon"), [picture(0, 0, 32, 32, "flag_north.tga")], 300, 10, 32, 32),
        shown_when(data("BlueFlagIcon"), [picture(0, 0, 32, 32, "flag_west.tga")], 468, 10, 32, 32),
        shown_when(data("MedicNeeded"), [picture(0, 0, 16, 16, "Minimap/map_medic.tga")], 600, 214, 16, 16),
        shown_when(data("EngineerNeeded"), [picture(0, 0, 16, 16, "Minimap/map_engineer.tga")],
                   600, 232, 16, 16),
        shown_when(data("ShowLostSpawnPoint"), [picture(0, 0, 16, 16, "Minimap/map_circle.tga")],
                   600, 250, 16, 16),
    ]


# ---- the score board while its key is held: per team its players in rank order with score,
# kills, deaths and ping, the team's totals below and its rounds won beside the team's name
SCORE_COLUMNS = (("SCOREBOARD_NAME", 25), ("SCOREBOARD_SCORE", 175), ("SCOREBOARD_KILLS", 210),
                 ("SCOREBOARD_DEATHS", 245), ("SCOREBOARD_PING", 280))


def score_team(x, team, key, colour):
    page = "Scoreboard/" + team
    nodes = [
        text(x + 25, 88, 200, 20, locale_text(key), FONT, colour),
        text(x + 230, 88, 60, 20, locale_text("SCOREBOARD_ROUNDS"), SMALL_FONT),
        text(x + 295, 88, 40, 20, data(page + "RoundWon"), SMALL_FONT),
    ]
    for key, column in SCORE_COLUMNS:
        nodes.append(text(x + column, 112, 120 if column == 25 else 40, 16, locale_text(key), SMALL_FONT,
                          KEY_COLOUR))
    nodes.append(at(x, 130, 340, 360, Obj("KvNewListBoxNode").set(
        "Listbox data", data(page + "ScoreboardList", "KvListBoxData")).set("Font", SMALL_FONT).set(
        "Row height", 14).set("Border or not", False).set("Select color alpha", 0)))
    nodes.append(text(x + 25, 494, 60, 16, data(page + "PlayerTotal"), SMALL_FONT, KEY_COLOUR))
    for name, column in (("ScoreTotal", 175), ("KillsTotal", 210), ("DeathsTotal", 245), ("PingTotal", 280)):
        nodes.append(text(x + column, 494, 40, 16, data(page + name), SMALL_FONT, KEY_COLOUR))
    return nodes


def scoreboard():
    return [shown_when(data("Scoreboard/ScoreBoard"),
                       [gauge(60, 80, 680, 440, const(0), const(1), (0.0, 0.0, 0.0))] +
                       score_team(60, "Red", "SCOREBOARD_RED", (1.0, 0.35, 0.3)) +
                       score_team(400, "Blue", "SCOREBOARD_BLUE", (0.4, 0.6, 1.0)))]


# ---- the tooltip box on the left, clear of the expanded map, and its status line above it: the
# heading, the text in two lines, ten key lines, the footer and the time gauge; the box ends above
# the message list's first row
TOOLTIP_TEXT_HEIGHT = 38
TOOLTIP_LINES_TOP = 24 + TOOLTIP_TEXT_HEIGHT
# The keys column is wide enough for the mouse buttons' names.
TOOLTIP_KEYS_WIDTH = 120
TOOLTIP_FOOTER_TOP = TOOLTIP_LINES_TOP + 13 * 10
TOOLTIP_BOX_HEIGHT = TOOLTIP_FOOTER_TOP + 26
TOOLTIP_BOX_TOP = 412 - TOOLTIP_BOX_HEIGHT


def tooltip():
    lines = []
    for i in range(10):
        lines.append(text(8, TOOLTIP_LINES_TOP + 13 * i, TOOLTIP_KEYS_WIDTH, 13,
                          data(f"ToolTip/Key/ToolTipKey{i}", "WstringData"), colour=KEY_COLOUR))
        lines.append(text(8 + TOOLTIP_KEYS_WIDTH, TOOLTIP_LINES_TOP + 13 * i, 256 - TOOLTIP_KEYS_WIDTH, 13,
                          data(f"ToolTip/Key/ToolTipKeyText{i}", "WstringData")))
    h = TOOLTIP_BOX_HEIGHT
    box = [
        at(0, 0, 270, h, tinted((1, 1, 1), Obj("PictureNode", Picture="menu_panel.tga"), 0.8)),
        text(8, 4, 254, 18, data("ToolTip/ToolTipHeading", "WstringData"), FONT, KEY_COLOUR),
        text(8, 24, 254, TOOLTIP_TEXT_HEIGHT, data("ToolTip/ToolTipKeyString", "WstringData")),
        shown_when(not_(data("ToolTip/SmallToolTip")), lines + [
            text(8, TOOLTIP_FOOTER_TOP, 254, 14, data("ToolTip/ToolTipFooter", "WstringData"),
                 colour=KEY_COLOUR)]),
        gauge(4, h - 12, 262, 8, data("ToolTip/ToolTipTime"), data("ToolTip/MaxToolTipTime"),
              (0.55, 0.62, 0.45, 0.9)),
        text(240, 4, 26, 14, data("ToolTip/ToolTipIndex")),
    ]
    status = [text(0, 0, 250, 14, data("ToolTip/Text/ToolTipState", "WstringData")),
              text(0, 14, 250, 14, data("ToolTip/Text/ToolTipStateChange", "WstringData"))]
    # The status line fades out three seconds after the tooltip key was pressed or the box
    # closed; then both of its flags are cleared.
    def clear(path):
        return Obj("SetVariableAction", Variable=Ref(path), Data=const(0))
    fade = Obj("TimeoutActionNode").set("Action", Obj("ActionListAction").set(
        "Action list", [clear("ToolTip/Text/ShowToolTipText"), clear("ToolTip/Text/FadeToolTipText")])).set(
        "Timeout time", 3.0)
    return [
        shown_when(both(data("Options/General/ToolTip"), data("ToolTip/ShowToolTip")), box,
                   4, TOOLTIP_BOX_TOP, 270, h),
        at(8, TOOLTIP_BOX_TOP - 30, 250, 28, Obj("CullNode", Data=data("ToolTip/Text/ShowToolTipText")).set(
            "Out time", 0.5).set("Next node", chain(status))),
        shown_when(both(Ref("ToolTip/Text/ShowToolTipText"),
                        Obj("OrData").set("Data 1", data("ToolTip/Text/FadeToolTipText")).set(
                            "Data 2", not_(Ref("ToolTip/ShowToolTip")))), [fade], 0, 0, 1, 1),
    ]


# ---- the radio: the icon set of the player's vehicle beside the key of each of the eight radio
# controls, while the radio tooltip (or the general option of it) is on; below the corner
# map's grid square (the icon alone, without its keys, would be a stray mark there)
def radio():
    keys = [text(0, 14 * i, 120, 14, data(f"Radio/Keys/mRadioKey{i + 1}", "WstringData"), colour=KEY_COLOUR)
            for i in range(8)]
    # The radio icon set of what the player is in: on foot, land, air, sea.
    icons = [shown_when(equal("Radio/RadioIconType", kind), [picture(0, 0, 16, 16, "Minimap/" + name)],
                        0, 0, 16, 16)
             for kind, name in enumerate(("minimap_icon_soldier_16x16.tga", "minimap_icon_tank_16x16.tga",
                                          "minimap_icon_plane_16x16.tga", "minimap_icon_destoyer_32x32.tga"))]
    return [shown_when(data("Radio/ShowRadioIcons"), [
        shown_when(Obj("OrData").set("Data 1", data("Radio/ShowRadioToolTip")).set(
            "Data 2", data("Options/General/RadioToolTip")), [
            at(0, 0, 16, 16, chain(icons)),
            at(20, 0, 120, 112, chain(keys)),
        ], 620, 232, 140, 112),
    ])]


def hud():
    # While the score board shows, the rest gives way to it: nothing lies under it.
    hidden_by_scoreboard = not_(data("Scoreboard/ScoreBoard"))
    nodes = [shown_when(hidden_by_scoreboard, crosshair() + soldier() + weapon() + vehicle() + submarine() +
                        direction_bar() + alerts() + tooltip() + radio())] + scoreboard()
    return Obj("NameNode", "InGameHud").set("Next node", chain(nodes))


HEADER = """# The HUD part of the in-game file, linked into its node chain by the path "InGameHud": the
# crosshair, the instruments, the seat dots, the tooltip box, the radio keys and the score board.
# Written by scripts/make-hud-menu.py; compiled by scripts/compile-gui-files.sh.
"""


def main():
    with open(SOURCE, "w") as f:
        f.write(HEADER + render_obj(hud(), 0) + "\n")
    print("make-hud-menu: wrote " + SOURCE)


if __name__ == "__main__":
    main()
