#!/usr/bin/env python3
"""Lays out "objects-script-classes.xml": the objects of the mission whose script reads and
writes objects, players, groups and objectives through their script classes.

On the map of 64 m (object leaves of 32 m): the Axis (player 1) has a tank manned by one
rifleman in group "Alpha", four free riflemen, a barn with a rifleman in its garrison (and a
storming one of the Reds), a trench whose place a rifleman holds and the trench it links to,
and a bridge; the Reds (player 2) a scout among the riflemen. Built from the hand-made records
of tests/data/objects/xml/ with the helpers of make-objects-world-kinds.py, which number the
archive's classes and objects.

Run from this folder: python3 make-objects-script-classes.py > objects-script-classes.xml
"""
import importlib.util
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
SPEC = importlib.util.spec_from_file_location(
    'world_kinds', os.path.join(HERE, 'make-objects-world-kinds.py'))
wk = importlib.util.module_from_spec(SPEC)
SPEC.loader.exec_module(wk)


def element(tag, text):
    node = wk.Element(tag, [])
    node.text = str(text)
    return node


def tank():
    """The tank of the record, its rifleman as crew, both of the Axis, in group Alpha."""
    node = wk.as_object(wk.record('tank-with-crew').find('intrusive_ptr'))
    wk.named(node, 'Panzer', 'Units/panzer.dsc', 1, 1, -20, -20)
    crew = node.find('Leaf/_Base/Crew/Members/item/intrusive_ptr')
    fields = wk.game_object(crew)
    fields.set('Name', 'Gunner')
    fields.set('DescName', 'Units/rifleman.dsc')
    fields.set('Id', 2)
    fields.set('PlayerId', 1)
    next(n for n in wk.walk(crew) if n.tag == 'LastPlayedTrack').text = '1'
    record = node.find('Leaf/_Base/GameObject/SaveState/UnitSave')
    record.set('UnitFlags', 0x200 | 0x1000)  # micro-AI items, then the group's
    record.children += [element('GroupName', 'Alpha'), element('CheckGroupMAITimeout', 5)]
    return node


def main():
    first, second = wk.trenches()  # 9 and 10, the rifleman 13 in a place of 9
    barn = wk.house()  # 12, the Axis' rifleman 14 in it, the Reds' 15 storming it
    wk.move_to(barn, 16, 16)
    objects = [tank()]
    for number, x in enumerate((-10, -8, -6, -4)):
        objects.append(wk.as_object(wk.soldier('Rifle%d' % (number + 1), 3 + number, 1, x,
                                               -20)[1]))
    objects += [
        wk.as_object(wk.soldier('Scout', 7, 2, -14, -20)[1]),
        wk.as_object(wk.soldier('Rifleman', 13, 1, 1, 0)[1]),
        first,
        second,
        wk.named(wk.record('bridge'), 'Span', 'Bridges/span.dsc', 11, 1, -16, 16),
        barn,
    ]

    writer = wk.Writer()
    writer.lines = ['<?xml version="1.0" encoding="UTF-8" standalone="yes" ?>',
                    '<!DOCTYPE boost_serialization>',
                    '<boost_serialization signature="serialization::archive" version="4">']
    container = wk.Element('Objects', [])
    container.cls = 'Objects'
    container.children = [element('Count', len(objects))] + objects
    writer.write(container, 0)
    writer.lines.append('</boost_serialization>')
    sys.stdout.write('\n'.join(writer.lines) + '\n')


if __name__ == '__main__':
    main()
