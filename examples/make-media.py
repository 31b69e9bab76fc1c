#!/usr/bin/env python3
"""Adds the example's game data to a Media tree, made from the tests' hand-made fixtures
(tests/data) by the layouts the tests use:

- Missions/Single/bridgehead/: "Bridge at dawn", a mission (two players, an objective, a zone, a
  way point, the group "Alpha") on a map of 64 m (relief and ocean patches, a terrain layer,
  grass of two kinds, two decals) holding a tank with its gunner in group "Alpha", a rifleman in
  a trench linked to a second one, a bridge, and a barn with a defender in its garrison and a
  stormer at its door; with a script and a description;
- Missions/Single/outpost/: "Outpost", two triggers on the same map;
- Models/: the tank's model (units/tank.xmdl), the soldier's (three posture zones) and the
  barn's (wall "1" and its damage zone), made from the tank's;
- Particles/fx/smoke.psy, a particle system of one emitter;
- Grass/ and Decals/: the kinds the map's grass and decals name.

The descs are made by the example's own scripts (Media/Scripts/).

Usage: make-media.py MEDIA_DIR
"""

import importlib.util
import os
import shutil
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
DATA = os.path.join(ROOT, 'tests', 'data')
sys.dont_write_bytecode = True  # leaves no cache in the tree
sys.path.insert(0, os.path.join(ROOT, 'scripts'))
import hextext  # noqa: E402


def load_layout(name):
    """One of the tests' objects-file layouts of tests/data/mission/, as a module."""
    path = os.path.join(DATA, 'mission', name)
    spec = importlib.util.spec_from_file_location(name.replace('-', '_')[:-3], path)
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, 'wb') as f:
        f.write(data if isinstance(data, bytes) else data.encode('utf-8'))


def read_text(*parts):
    with open(os.path.join(DATA, *parts), encoding='utf-8') as f:
        return f.read()


def replaced(text, old, new, after=''):
    """The text with the first old after the first mark replaced."""
    at = text.find(old, text.find(after)) if after in text else -1
    if at < 0:
        raise SystemExit('make-media.py: the fixture no longer holds %r after %r' % (old, after))
    return text[:at] + new + text[at + len(old):]


def between(text, start, end):
    """The lines from the one holding start to the one holding end, both included."""
    first = text.index(start)
    first = text.rindex('\n', 0, first) + 1
    last = text.index('\n', text.index(end, first)) + 1
    return first, last


def map_file():
    """The folder fixture's "map.dat" with the terrain layer of "map.hex" (the layers come
    first in the map's record, so the layer's classes and objects number alike in both)."""
    folder = read_text('map', 'folder', 'map.dat.hex')
    layered = read_text('map', 'map.hex')
    start, end = between(folder, '# "Layers"', '# "MaxLayerId" 0')
    start2, end2 = between(layered, '# "Layers"', '# "MaxLayerId" 1')
    text = folder[:start] + layered[start2:end2] + folder[end:]
    # The layer wrote the two-float class first: later ones carry no class header.
    text = replaced(text, '00 00                            # "BumpScales": math::vec2, '
                          'tracking level 0, version 0\n', '')
    return hextext.decode(text, 'map.dat')


def map_folder(mission):
    source = os.path.join(DATA, 'map', 'folder')
    for folder, _, files in os.walk(source):
        for name in files:
            if not name.endswith('.hex'):
                continue
            relative = os.path.relpath(os.path.join(folder, name[:-4]), source)
            write(os.path.join(mission, relative),
                  hextext.decode_file(os.path.join(folder, name)))
    write(os.path.join(mission, 'map.dat'), map_file())
    write(os.path.join(mission, 'grass.dat'),
          hextext.decode_file(os.path.join(DATA, 'map', 'grass.hex')))
    write(os.path.join(mission, 'decals.dat'),
          hextext.decode_file(os.path.join(DATA, 'map', 'decals.hex')))


def objects_file():
    kinds = load_layout('make-objects-world-kinds.py')
    first, second = kinds.trenches()
    objects = [tank(kinds),
               kinds.as_object(kinds.soldier('Rifleman', 13, 1, 1, 0)[1]),
               first, second,
               kinds.named(kinds.record('bridge'), 'Span', 'Bridges/span.dsc', 11, 0, 20, 20),
               kinds.house()]
    return kinds.objects_file(objects)


def tank(kinds):
    """The tank of the crew record with its gunner, in group "Alpha"."""
    node = kinds.as_object(kinds.record('tank-with-crew').find('intrusive_ptr'))
    kinds.named(node, 'Panzer', 'Units/panzer.dsc', 1, 1, 12, 20)
    gunner = kinds.game_object(node.find('Leaf/_Base/Crew/Members/item'))
    for key, value in (('Name', 'Gunner'), ('DescName', 'Units/rifleman.dsc'), ('Id', 2),
                       ('PlayerId', 1)):
        gunner.set(key, value)
    # A track the soldier's model has.
    next(n for n in kinds.walk(gunner) if n.tag == 'LastPlayedTrack').text = '1'
    unit = node.find('Leaf/_Base/GameObject/SaveState/UnitSave')
    # Flag 0x1000: the unit names its group.
    unit.set('UnitFlags', int(unit.find('UnitFlags').text) | 0x1000)
    for key, value in (('GroupName', 'Alpha'), ('CheckGroupMAITimeout', 5)):
        item = kinds.Element(key, [])
        item.text = str(value)
        unit.children.append(item)
    return node


def models(media):
    tank = read_text('models', 'tank.xmdl')
    write(os.path.join(media, 'Models', 'units', 'tank.xmdl'), tank)
    # The barn: the house's wall "1" with its damage zone.
    barn = replaced(tank, '<Name>Turret</Name>', '<Name>damagezone_1</Name>', '<DamageZones')
    barn = replaced(barn, '<Name>Body</Name>', '<Name>wall_1</Name>', '<Groups')
    write(os.path.join(media, 'Models', 'barn.xmdl'), barn)
    write(os.path.join(media, 'Models', 'soldier.xmdl'), soldier_model(tank))


def soldier_model(tank):
    """The tank's one damage zone as the three zones of a soldier's postures."""
    zones = tank.index('<DamageZones')
    name = tank.index('<Name>Turret</Name>', zones)
    start = tank.rindex('<item', 0, name)
    end = tank.index('</item>', name) + len('</item>')
    item = tank[start:end]
    # Later items of the list carry no class attributes.
    plain = '<item>' + item[item.index('>') + 1:]
    stand, crouch, prone = (z.replace('<Name>Turret</Name>', '<Name>damagezone_%s</Name>' % p)
                            for z, p in ((item, 'stand'), (plain, 'crouch'), (plain, 'prone')))
    model = tank[:start] + stand + '\n\t\t' + crouch + '\n\t\t' + prone + tank[end:]
    count = model.index('<count>1</count>', zones)
    return model[:count] + '<count>3</count>' + model[count + len('<count>1</count>'):]


def description(name, local, text):
    """The fixture's "description.xml" with the mission's own texts."""
    xml = read_text('mission', 'description.xml')
    xml = replaced(xml, '<NonLocaleText>Bridge at dawn</NonLocaleText>',
                   '<NonLocaleText>%s</NonLocaleText>' % name)
    xml = replaced(xml, '<Text>Brücke im Morgengrauen</Text>', '<Text>%s</Text>' % local)
    return replaced(xml, '<NonLocaleText>Hold the bridge.</NonLocaleText>',
                    '<NonLocaleText>%s</NonLocaleText>' % text)


def main():
    if len(sys.argv) != 2:
        sys.exit('usage: make-media.py MEDIA_DIR')
    media = sys.argv[1]
    # The folders the descs go into; start-up preloads those of detonations and effects.
    for folder in ('Detonations', 'Effects', 'Units', 'Houses', 'Trenches', 'Bridges', 'Triggers'):
        os.makedirs(os.path.join(media, 'Descs', folder), exist_ok=True)
    missions = os.path.join(media, 'Missions', 'Single')
    started = hextext.decode_file(os.path.join(DATA, 'mission', 'mission-started.hex'))

    bridgehead = os.path.join(missions, 'bridgehead')
    map_folder(bridgehead)
    write(os.path.join(bridgehead, 'mission.dat'), started)
    write(os.path.join(bridgehead, 'edit', 'objects.xml'), objects_file())
    write(os.path.join(bridgehead, 'description.xml'),
          description('Bridge at dawn', 'Brücke im Morgengrauen', 'Hold the bridge.'))
    shutil.copy(os.path.join(HERE, 'mission-script.lua'), os.path.join(bridgehead, 'script.lua'))
    for kind in ('short', 'tall'):
        write(os.path.join(media, 'Grass', kind), read_text('map', 'grass', kind))
    crater = read_text('map', 'decals', 'crater.dcd')
    write(os.path.join(media, 'Decals', 'crater.dcd'), crater)
    write(os.path.join(media, 'Decals', 'sub', 'scorch.dcd'), crater)

    # A second mission on the same map: two triggers, in both forms of the objects file.
    outpost = os.path.join(missions, 'outpost')
    map_folder(outpost)
    write(os.path.join(outpost, 'mission.dat'), started)
    write(os.path.join(outpost, 'objects.dat'),
          hextext.decode_file(os.path.join(DATA, 'mission', 'objects-two-triggers.hex')))
    write(os.path.join(outpost, 'edit', 'objects.xml'),
          read_text('mission', 'objects-two-triggers.xml'))
    write(os.path.join(outpost, 'description.xml'),
          description('Outpost', 'Vorposten', 'Hold the outpost.'))

    models(media)
    write(os.path.join(media, 'Particles', 'fx', 'smoke.psy'),
          hextext.decode_file(os.path.join(DATA, 'partsys', 'smoke-system.hex')))


if __name__ == '__main__':
    main()
