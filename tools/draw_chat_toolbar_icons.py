#!/usr/bin/env python3
"""Writes the chat page's tool-bar icons as SVG files under resources/images.

Run from the repository root:  python3 tools/draw_chat_toolbar_icons.py
Each tool-bar icon comes in three looks: normal (grey), hover (blue) and
pressed (dark blue on a light disc, the "on" state of toggle buttons).
"""
import math
import os

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, "resources", "images")

GREY = "#5f6b7a"
BLUE = "#1a8fe3"
DARK = "#0b5fa5"
BACK = "#d6e9f8"

# 16 x 16 drawings; "C" stands for the line colour.
TOOLBAR = {
    "font": '<path d="M3.5 12.5 L8 2.5 L12.5 12.5 M5.3 8.6 H10.7" fill="none" stroke="C" stroke-width="1.6" '
            'stroke-linecap="round" stroke-linejoin="round"/><path d="M2.5 14.6 H13.5" stroke="C" stroke-width="1.2"/>',
    "expression": '<circle cx="8" cy="8" r="6.3" fill="none" stroke="C" stroke-width="1.4"/>'
                  '<circle cx="5.8" cy="6.4" r="0.95" fill="C"/><circle cx="10.2" cy="6.4" r="0.95" fill="C"/>'
                  '<path d="M5 9.4 Q8 12.6 11 9.4" fill="none" stroke="C" stroke-width="1.3" stroke-linecap="round"/>',
    "grab": '<path d="M4.5 1.5 V11.5 H14.5 M1.5 4.5 H11.5 V14.5" fill="none" stroke="C" stroke-width="1.5" '
            'stroke-linecap="round" stroke-linejoin="round"/>',
    "voice": '<rect x="5.6" y="1.5" width="4.8" height="8" rx="2.4" fill="none" stroke="C" stroke-width="1.4"/>'
             '<path d="M3.3 7.6 Q3.3 12.3 8 12.3 Q12.7 12.3 12.7 7.6 M8 12.3 V14.6 M5.6 14.6 H10.4" fill="none" '
             'stroke="C" stroke-width="1.3" stroke-linecap="round"/>',
    "qianshou": '<path d="M9.8 2.2 L13.3 5.7 L6.4 12.6 L2.6 13.4 L3.4 9.6 Z" fill="none" stroke="C" '
                'stroke-width="1.3" stroke-linejoin="round"/><path d="M8.3 3.7 L11.8 7.2" stroke="C" '
                'stroke-width="1.1"/><path d="M8.5 14.3 H14" stroke="C" stroke-width="1.2" stroke-linecap="round"/>',
    "QuickReply": '<path d="M2 3.2 Q2 2 3.2 2 H12.8 Q14 2 14 3.2 V9.8 Q14 11 12.8 11 H7 L3.8 13.8 V11 H3.2 '
                  'Q2 11 2 9.8 Z" fill="none" stroke="C" stroke-width="1.3" stroke-linejoin="round"/>'
                  '<path d="M8.9 3.6 L6.4 7 H9.4 L7.1 9.6" fill="none" stroke="C" stroke-width="1.2" '
                  'stroke-linecap="round" stroke-linejoin="round"/>',
    "record": '<path d="M3.5 1.8 H10 L12.5 4.3 V14.2 H3.5 Z" fill="none" stroke="C" stroke-width="1.3" '
              'stroke-linejoin="round"/><path d="M5.6 6.5 H10.4 M5.6 9 H10.4 M5.6 11.5 H8.8" stroke="C" '
              'stroke-width="1.1" stroke-linecap="round"/>',
    "zhiding": '<path d="M3 2.5 H13" stroke="C" stroke-width="1.5" stroke-linecap="round"/>'
               '<path d="M8 14.5 V5.5 M4.5 9 L8 5.5 L11.5 9" fill="none" stroke="C" stroke-width="1.5" '
               'stroke-linecap="round" stroke-linejoin="round"/>',
}

# Group message setting: a bell, its looks named apart from the others.
BELL = ('<path d="M4 11.5 V7.5 Q4 3.2 8 3.2 Q12 3.2 12 7.5 V11.5 L13.3 12.8 H2.7 Z" fill="none" stroke="C" '
        'stroke-width="1.3" stroke-linejoin="round"/><path d="M6.6 14.3 H9.4" stroke="C" stroke-width="1.3" '
        'stroke-linecap="round"/><path d="M8 1.5 V3.2" stroke="C" stroke-width="1.2"/>')

# The member column's invitation button, 20 x 20, three looks.
ADD_MEMBER = ('<circle cx="10" cy="10" r="8.3" fill="none" stroke="C" stroke-width="1.4"/>'
              '<path d="M10 5.8 V14.2 M5.8 10 H14.2" stroke="C" stroke-width="1.6" stroke-linecap="round"/>')

# 22 x 22 header buttons, one look each.
HEADER = {
    ("Chat", "AddUser"): '<circle cx="9" cy="7" r="3.6" fill="none" stroke="C" stroke-width="1.6"/>'
                         '<path d="M2.5 18.5 Q2.5 12.4 9 12.4 Q12.2 12.4 13.7 14" fill="none" stroke="C" '
                         'stroke-width="1.6" stroke-linecap="round"/><path d="M17 12 V19 M13.5 15.5 H20.5" '
                         'stroke="C" stroke-width="1.7" stroke-linecap="round"/>',
    ("Work", "createDiscuss"): '<path d="M2.5 4.5 Q2.5 3 4 3 H13 Q14.5 3 14.5 4.5 V10 Q14.5 11.5 13 11.5 H7.5 '
                               'L4.5 14 V11.5 H4 Q2.5 11.5 2.5 10 Z" fill="none" stroke="C" stroke-width="1.5" '
                               'stroke-linejoin="round"/><path d="M16.8 8.5 H18 Q19.5 8.5 19.5 10 V15 Q19.5 16.5 '
                               '18 16.5 H17.5 V19 L14.5 16.5 H10 Q8.5 16.5 8.5 15 V14" fill="none" stroke="C" '
                               'stroke-width="1.5" stroke-linejoin="round"/><path d="M8.5 5 V9.5 M6.25 7.25 H10.75" '
                               'stroke="C" stroke-width="1.5" stroke-linecap="round"/>',
    ("Chat", "upload"): '<path d="M5 2.5 H12.5 L17 7 V19.5 H5 Z" fill="none" stroke="C" stroke-width="1.5" '
                        'stroke-linejoin="round"/><path d="M11 17 V10 M8 12.8 L11 9.8 L14 12.8" fill="none" '
                        'stroke="C" stroke-width="1.6" stroke-linecap="round" stroke-linejoin="round"/>',
    ("Chat", "qunzu"): '<circle cx="8" cy="7.5" r="3.3" fill="none" stroke="C" stroke-width="1.5"/>'
                       '<path d="M2 18.5 Q2 12.8 8 12.8 Q14 12.8 14 18.5" fill="none" stroke="C" stroke-width="1.5" '
                       'stroke-linecap="round"/><circle cx="15" cy="6.5" r="2.6" fill="none" stroke="C" '
                       'stroke-width="1.4"/><path d="M15.5 11.3 Q20 11.5 20 16.5" fill="none" stroke="C" '
                       'stroke-width="1.4" stroke-linecap="round"/>',
    ("Chat", "ExitTalk"): '<path d="M12.5 3 H4.5 V19 H12.5" fill="none" stroke="C" stroke-width="1.6" '
                          'stroke-linejoin="round"/><path d="M9 11 H19.5 M16 7.5 L19.5 11 L16 14.5" fill="none" '
                          'stroke="C" stroke-width="1.6" stroke-linecap="round" stroke-linejoin="round"/>',
    ("Chat", "share"): '<path d="M3 8 V18.5 H19 V8 M3 8 L6 3.5 H16 L19 8 Z" fill="none" stroke="C" '
                       'stroke-width="1.5" stroke-linejoin="round"/><path d="M8.5 12.5 H13.5" stroke="C" '
                       'stroke-width="1.6" stroke-linecap="round"/>',
    ("Work", "modify_btn_normal"): '<path d="M14 3.5 L18.5 8 L8.5 18 L3.5 18.5 L4 13.5 Z" fill="none" stroke="C" '
                                   'stroke-width="1.5" stroke-linejoin="round"/><path d="M12 5.5 L16.5 10" '
                                   'stroke="C" stroke-width="1.3"/>',
}


def svg(size, body):
    return ('<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" viewBox="0 0 %d %d">%s</svg>\n'
            % (size, size, size, size, body))


def write(folder, name, text):
    path = os.path.join(ROOT, folder, name + ".svg")
    with open(path, "w", encoding="utf-8") as out:
        out.write(text)


def gear(colour):
    """A gear of eight teeth around a hole, centred in 29 x 29."""
    cx = cy = 14.5
    outer, inner, teeth = 9.5, 7.2, 8
    points = []
    for i in range(teeth * 4):
        angle = 2 * math.pi * i / (teeth * 4) - math.pi / 2
        radius = outer if i % 4 in (1, 2) else inner
        points.append("%.2f %.2f" % (cx + radius * math.cos(angle), cy + radius * math.sin(angle)))
    return ('<path d="M%s Z" fill="%s"/><circle cx="%.1f" cy="%.1f" r="3.1" fill="#e6e6e6"/>'
            % (" L".join(points), colour, cx, cy))


def main():
    for name, body in TOOLBAR.items():
        write("Chat", name + "_normal", svg(16, body.replace('"C"', '"%s"' % GREY)))
        write("Chat", name + "_hover", svg(16, body.replace('"C"', '"%s"' % BLUE)))
        pressed = '<rect x="0" y="0" width="16" height="16" rx="3" fill="%s"/>' % BACK
        write("Chat", name + "_pressed", svg(16, pressed + body.replace('"C"', '"%s"' % DARK)))
    arrow = '<path d="M1.5 3 H8.5 L5 7.5 Z" fill="C"/>'
    for look, colour in (("normal", GREY), ("hover", BLUE), ("pressed", DARK)):
        write("Tool", "scrollbar_down_" + look, svg(10, arrow.replace('"C"', '"%s"' % colour)))
    for (folder, name), body in HEADER.items():
        write(folder, name, svg(22, body.replace('"C"', '"%s"' % GREY)))
    for look, colour in (("group_msg_set", GREY), ("group_msg_set_hower", BLUE), ("group_msg_set_press", DARK)):
        write("Chat", look, svg(16, BELL.replace('"C"', '"%s"' % colour)))
    for look, colour in (("normal", GREY), ("hover", BLUE), ("pressed", DARK)):
        write("Tool", "add_groupmem_" + look, svg(20, ADD_MEMBER.replace('"C"', '"%s"' % colour)))
    write("Chat", "set_hower", svg(29, gear(GREY)))
    write("Chat", "set_press", svg(29, gear(DARK)))


if __name__ == "__main__":
    main()
