#!/usr/bin/env python3
"""Lays out "objects-world-kinds.xml": one object of each world kind in a mission's objects file.

Each object is taken from the hand-made record of its kind under tests/data/objects/xml/, its
values changed for the mission, and the records put in one "Objects" list. The archive numbers
classes in the order it first meets them and objects in the order it tracks them, so every
class a record names gets a class name here; the ids of the whole file are then given in one
pass, in the order the reader registers them.

Run from this folder: python3 make-objects-world-kinds.py > objects-world-kinds.xml
"""
import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
RECORDS = os.path.join(HERE, '..', 'objects', 'xml')


class Element:
    def __init__(self, tag, attrs):
        self.tag = tag
        self.attrs = attrs  # [(name, value)] as written
        self.children = []
        self.text = None
        self.cls = None  # the class's name here; None: a value without class information
        self.pointer = False
        self.null = False
        self.tracked = False
        self.before = []  # classes the reader registers just before this one

    def attr(self, name):
        for key, value in self.attrs:
            if key == name:
                return value
        return None

    def find(self, path):
        node = self
        for tag in path.split('/'):
            node = next(child for child in node.children if child.tag == tag)
        return node

    def set(self, path, value):
        self.find(path).text = str(value)


TOKEN = re.compile(r'<(/?)([A-Za-z_]\w*)((?:\s+\w+="[^"]*")*)\s*>|([^<]+)')
ATTR = re.compile(r'(\w+)="([^"]*)"')


def parse(text):
    body = text[text.index('<boost_serialization'):]
    body = body[body.index('>') + 1:body.rindex('</boost_serialization>')]
    root = Element('#', [])
    stack = [root]
    for close, tag, attrs, chars in TOKEN.findall(body):
        if tag and close:
            stack.pop()
        elif tag:
            node = Element(tag, ATTR.findall(attrs))
            stack[-1].children.append(node)
            stack.append(node)
        elif chars.strip():
            stack[-1].text = chars
    return root.children[0]


# Value classes by their element's name; the others below depend on the object around them.
SHARED = {'GameObject', 'GameObjectSave', 'StandingSave', 'SpecialSave', 'UnitSave',
          'GameObjectState', 'StandingObjectState', 'SpecialObjectState', 'UnitState',
          'Transformation', 'RenderTransform', 'Armament', 'Guns', 'Box'}
BASES = {'Trigger': 'GameObject', 'Effect': 'GameObject', 'Stand': 'StandingObject',
         'Supply': 'StandingObject', 'Tree': 'StandingObject', 'Ruin': 'StandingObject',
         'Bridge': 'StandingObject', 'House': 'StandingObject', 'Mine': 'SpecialObject',
         'Obstacle': 'SpecialObject', 'Trench': 'SpecialObject', 'Soldier': 'Unit',
         'Tank': 'Unit', 'TestSoldier': 'Unit'}
BY_PATH = {'Crew': 'Cargo', 'Passengers': 'Cargo', 'Garrison': 'Cargo',
           'Members': 'GameObjectPtrs', 'CannonCrew': 'GameObjectPtrs',
           'Members/item': 'GameObjectPtr', 'AssaultGroup': 'UnitPtrs',
           'AssaultGroup/item': 'UnitPtr', 'Segments': 'Segments', 'Segments/item': 'Segment',
           'Positions': 'Positions', 'Positions/item': 'Position',
           'Connections': 'Connections', 'Connections/item': 'Connection',
           'From': 'vec3', 'Dir': 'vec3', 'Normal': 'vec3', 'Position': 'vec3', 'Point': 'vec3',
           'Origin': 'vec3', 'Size': 'vec3'}


def class_of(node, parent, owner):
    if node.attr('class_name'):
        return node.attr('class_name')
    if parent is None:  # a record kept in its pointer's wrapper
        return 'GameObjectPtr'
    if node.tag == 'Leaf':
        return owner + 'Leaf'
    if node.tag == 'State':
        return owner + 'State'
    if node.tag == '_Base':
        return BASES[owner]
    if node.tag in SHARED:
        return node.tag
    return BY_PATH.get(parent.tag + '/' + node.tag) or BY_PATH[node.tag]


# Collections of numbers, written without class information.
NO_CLASS = {'Damages', 'DamageZones'}


def name_classes(record):
    """Gives each element of a record its class name, from the record's own numbering."""
    local = {}  # the record's class id -> name

    def visit(node, parent, owner):
        cid = node.attr('class_id')
        ref = node.attr('class_id_reference')
        node.tracked = node.attr('tracking_level') == '1' or node.attr('object_id') is not None
        if cid == '-1':
            node.null = True
            node.pointer = True
        elif ref is not None:
            node.cls = local[int(ref)]
            node.pointer = True
        elif node.children and node.tag not in NO_CLASS:
            node.cls = class_of(node, parent, owner)
            node.pointer = node.attr('class_name') is not None
            if cid is not None:
                local[int(cid)] = node.cls
                node.local = int(cid)
        if node.pointer and node.cls:
            owner = node.cls
        for child in node.children:
            visit(child, node, owner)

    visit(record, None, None)
    # A class the record numbers before one it writes earlier was registered first (the type a
    # pointer is declared with, even a null one); it goes just before that one.
    seen = set()

    def order(node):
        if getattr(node, 'local', None) is not None and node.local not in seen:
            for lower in sorted(local):
                if lower < node.local and lower not in seen:
                    node.before.append(local[lower])
                    seen.add(lower)
            seen.add(node.local)
        for child in node.children:
            order(child)

    order(record)
    return record


def walk(node):
    yield node
    for child in node.children:
        yield from walk(child)


def record(name):
    with open(os.path.join(RECORDS, name + '.xml'), encoding='utf-8') as f:
        return name_classes(parse(f.read()))


def move_to(node, x, z):
    for found in walk(node):
        if found.tag in ('Transformation', 'RenderTransform'):
            found.set('_41', x)
            found.set('_43', z)


class Writer:
    """Numbers classes when the reader registers them and writes a class's information the
    first time an object of it is written."""

    def __init__(self):
        self.lines = []
        self.classes = {}
        self.written = set()
        self.objects = 0

    def register(self, node):
        for name in node.before + [node.cls]:
            if name not in self.classes:
                self.classes[name] = len(self.classes)
        self.written.add(node.cls)
        return self.classes[node.cls]

    def next_object(self):
        self.objects += 1
        return '_%d' % (self.objects - 1)

    def write(self, node, depth):
        indent = '\t' * depth
        attrs = ''
        if node.tag == 'SaveState' and 'GameObjectSave' not in self.classes:
            # The type the record's pointer is declared with comes first, even for a null one.
            self.classes['GameObjectSave'] = len(self.classes)
        if node.null:
            attrs = ' class_id="-1"'
        elif node.cls and node.pointer:
            if node.cls in self.written:
                attrs = ' class_id_reference="%d" object_id="%s"' % (self.classes[node.cls],
                                                                     self.next_object())
            else:
                attrs = (' class_id="%d" class_name="%s" tracking_level="1" version="0"'
                         ' object_id="%s"' % (self.register(node), node.cls, self.next_object()))
        elif node.cls and node.cls not in self.written:
            attrs = ' class_id="%d" tracking_level="%d" version="0"' % (
                self.register(node), 1 if node.tracked else 0)
            if node.tracked:
                attrs += ' object_id="%s"' % self.next_object()
        elif node.tracked:
            attrs = ' object_id="%s"' % self.next_object()
        if node.null or not node.children:
            self.lines.append('%s<%s%s>%s</%s>' % (indent, node.tag, attrs, node.text or '',
                                                   node.tag))
        else:
            self.lines.append('%s<%s%s>' % (indent, node.tag, attrs))
            for child in node.children:
                self.write(child, depth + 1)
            self.lines.append('%s</%s>' % (indent, node.tag))


def game_object(node):
    """The element holding the object's own fields ("Name", "Id" ...)."""
    return next(found for found in walk(node) if any(c.tag == 'Id' for c in found.children))


def named(node, name, desc, object_id, player, x, z):
    fields = game_object(node)
    fields.set('Name', name)
    fields.set('DescName', desc)
    fields.set('Id', object_id)
    fields.set('PlayerId', player)
    move_to(node, x, z)
    return node


def as_object(pointer):
    pointer.tag = 'Object'
    return pointer


def soldier(name, object_id, player, x, z):
    """A rifleman, from the crew of the tank's record."""
    tank = record('tank-with-crew')
    member = tank.find('intrusive_ptr/Leaf/_Base/Crew/Members/item')
    pointer = member.find('intrusive_ptr')
    named(pointer, name, 'Units/rifleman.dsc', object_id, player, x, z)
    # The last track the soldier played is one its model has.
    next(n for n in walk(pointer) if n.tag == 'LastPlayedTrack').text = '1'
    return member, pointer


def tree():
    """A tree has the stand's layout under its own classes."""
    node = named(record('stand-leaf'), 'Oak', 'Trees/oak.dsc', 4, 0, 14, -6)
    for found in walk(node):
        if found.cls == 'Stand':
            found.cls = 'Tree'
        elif found.cls in ('StandLeaf', 'StandState'):
            found.cls = found.cls.replace('Stand', 'Tree')
    return node


def trenches():
    first = named(record('trench'), 'Line', 'Trenches/line.dsc', 9, 1, 0, 0)
    # The held place is the rifleman's (13); both ends link to the second trench.
    first.find('Positions').children[2].set('Object', 13)
    connections = first.find('Connections').children
    connections[2].set('Trench', 10)
    connections[3].set('Trench', 10)
    second = named(record('trench'), 'Spur', 'Trenches/line.dsc', 10, 1, 0, 0)
    positions = second.find('Positions')
    positions.children = positions.children[:2]
    positions.set('count', 0)
    links = second.find('Connections')
    links.children = links.children[:3]
    links.set('count', 1)
    links.children[2].set('Trench', 9)
    return first, second


def house():
    node = named(record('house-garrisoned'), 'Barn', 'Houses/barn.dsc', 12, 1, 30, 40)
    damages = node.find('Leaf/_Base/GameObject/SaveState/Damages')
    damages.children = damages.children[:3]
    damages.set('count', 1)
    damages.children[2].text = '120.5'
    member, _ = soldier('Defender', 14, 1, 30, 40)
    node.find('Garrison/Members').children[2] = member
    _, attacker = soldier('Stormer', 15, 2, 30, 40)
    node.find('AssaultGroup/item').children[0] = attacker
    attacker.tag = 'intrusive_ptr'
    return node


def objects_file(objects):
    """The text of a mission's objects file holding the objects, in their order."""
    writer = Writer()
    writer.lines = ['<?xml version="1.0" encoding="UTF-8" standalone="yes" ?>',
                    '<!DOCTYPE boost_serialization>',
                    '<boost_serialization signature="serialization::archive" version="4">']
    container = Element('Objects', [])
    container.cls = 'Objects'
    count = Element('Count', [])
    count.text = str(len(objects))
    container.children = [count] + objects
    writer.write(container, 0)
    writer.lines.append('</boost_serialization>')
    return '\n'.join(writer.lines) + '\n'


def main():
    first, second = trenches()
    # In the order a mission saves them: units, then the kinds of its object lists.
    objects = [
        as_object(soldier('Rifleman', 13, 1, 1, 0)[1]),
        named(record('trigger-flags-only'), 'T1', 'Triggers/mark.dsc', 1, 2, 10, -20),
        named(record('effect'), 'Smoke', 'Effects/smoke.dsc', 6, 0, 2, 2),
        named(record('supply-leaf'), 'Depot', 'Supplies/fuel.dsc', 3, 1, 8, 6),
        named(record('ruin-standing'), 'Rubble', 'Ruins/crate.dsc', 5, 0, 16, 2),
        named(record('mine-leaf'), 'Teller', 'Mines/at.dsc', 7, 1, 3, -2),
        named(record('obstacle'), 'Wire', 'Obstacles/wire.dsc', 8, 0, 5, 5),
        first,
        second,
        named(record('bridge'), 'Span', 'Bridges/span.dsc', 11, 0, 20, 20),
        house(),
        named(record('stand-leaf'), 'Crate', 'Stands/crate.dsc', 2, 0, 6, -6),
        tree(),
    ]

    sys.stdout.write(objects_file(objects))


if __name__ == '__main__':
    main()
