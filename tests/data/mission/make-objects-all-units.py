# Lays out objects-all-units.xml, the "edit/objects.xml" of a mission holding every unit kind,
# numbering classes and tracked objects in the order the archive meets them:
#   python3 make-objects-all-units.py > objects-all-units.xml
import sys

class Doc:
    def __init__(self):
        self.lines = []
        self.classes = {}
        self.written = set()
        self.next_object = 0
        self.depth = 0
        self.emitted = {}  # unit id -> (class name, object id)

    def line(self, text):
        self.lines.append('\t' * self.depth + text)

    def new_object(self):
        oid = self.next_object
        self.next_object += 1
        return oid

    def register(self, cls):
        if cls in self.classes:
            return False
        self.classes[cls] = len(self.classes)
        return True

    # A class stored by value.
    def open_value(self, tag, cls, tracked=False):
        self.register(cls)
        if cls not in self.written:
            self.written.add(cls)
            cid = self.classes[cls]
            attrs = f'class_id="{cid}" tracking_level="{1 if tracked else 0}" version="0"'
        else:
            attrs = ''
        if tracked:
            attrs = (attrs + ' ' if attrs else '') + f'object_id="_{self.new_object()}"'
        self.line(f'<{tag}{" " + attrs if attrs else ""}>')
        self.depth += 1

    # A pointer to an exported class; `declared` is the pointer's own type when it is concrete.
    def open_pointer(self, tag, cls, key, declared=None):
        if declared:
            self.register(declared)
        new = self.register(cls)
        if cls not in self.written:
            self.written.add(cls)
            cid = self.classes[cls]
            name = f' class_name="{key}"' if new else ''
            attrs = f'class_id="{cid}"{name} tracking_level="1" version="0"'
        else:
            attrs = f'class_id_reference="{self.classes[cls]}"'
        oid = self.new_object()
        self.line(f'<{tag} {attrs} object_id="_{oid}">')
        self.depth += 1
        return oid

    def null_pointer(self, tag, declared=None):
        if declared:
            self.register(declared)
        self.line(f'<{tag} class_id="-1"></{tag}>')

    def reference(self, tag, cls, oid):
        self.line(f'<{tag} class_id_reference="{self.classes[cls]}" object_id_reference="_{oid}"></{tag}>')

    def close(self, tag):
        self.depth -= 1
        self.line(f'</{tag}>')

    def item(self, tag, value):
        self.line(f'<{tag}>{value}</{tag}>')


MATRIX = ['_11', '_12', '_13', '_21', '_22', '_23', '_31', '_32', '_33', '_41', '_42', '_43']


def matrix(d, tag, cls, position):
    d.open_value(tag, cls)
    values = [1, 0, 0, 0, 1, 0, 0, 0, 1] + list(position)
    for name, value in zip(MATRIX, values):
        d.item(name, value)
    d.close(tag)


def vec3(d, tag, v):
    d.open_value(tag, 'vec3')
    for name, value in zip('XYZ', v):
        d.item(name, value)
    d.close(tag)


def list_of(d, tag, cls, writers):
    d.open_value(tag, cls)
    d.item('count', len(writers))
    d.item('item_version', 0)
    for write in writers:
        write()
    d.close(tag)


UNITS = {}  # id -> unit


# A counted reference to a game object: the whole object the first time, then its object id.
def object_pointer(d, tag, unit_id):
    if unit_id is None:
        d.null_pointer(tag)
        return
    if unit_id in d.emitted:
        cls, oid = d.emitted[unit_id]
        d.reference(tag, cls, oid)
        return
    u = UNITS[unit_id]
    oid = d.open_pointer(tag, u['kind'], u['kind'])
    d.emitted[unit_id] = (u['kind'], oid)
    body(d, u)
    d.close(tag)


def counted_object(d, tag, unit_id):
    d.open_value(tag, 'intrusive_ptr<GameObject>')
    object_pointer(d, 'intrusive_ptr', unit_id)
    d.close(tag)


def order(d, o):
    def write():
        d.open_value('item', 'intrusive_ptr<GameObjectCommand>')
        d.open_pointer('intrusive_ptr', o['key'], o['key'])
        base = o['base']
        d.open_value(base, base)
        d.open_value('GameObjectCommand', 'GameObjectCommand')
        d.item('CommandState', o.get('state', 0))
        d.item('OrderType', o.get('origin', 1))
        d.item('CmdId', o.get('cmd', -1))
        d.close('GameObjectCommand')
        d.close(base)
        for name, kind, value in o['items']:
            if kind == 'object':
                counted_object(d, name, value)
            elif kind == 'vec3':
                vec3(d, name, value)
            else:
                d.item(name, value)
        d.close('intrusive_ptr')
        d.close('item')
    return write


def save_record(d, u):
    record = u.get('record')
    if record is None:
        d.null_pointer('SaveState', 'GameObjectSaveState')
        return
    kind_save = u['kind'] + 'Save'
    d.open_pointer('SaveState', kind_save, kind_save, declared='GameObjectSaveState')
    base_tag, base_cls = ('ShellSave', 'ShellObjectSaveState') if u['kind'] == 'Torpedo' else ('UnitSave', 'UnitSaveState')
    d.open_value(base_tag, base_cls)
    d.open_value('GameObjectSave', 'GameObjectSaveState', tracked=True)
    flags = record.get('flags', 0)
    orders = record.get('orders', [])
    states = record.get('state_orders', [])
    if orders or states:
        flags |= 0x200
    d.item('Flags', flags)
    if orders or states:
        list_of(d, 'MicroAICommands', 'list<intrusive_ptr<GameObjectCommand>>', [order(d, o) for o in orders])
        list_of(d, 'StateCommands', 'list<intrusive_ptr<GameObjectCommand>>', [order(d, o) for o in states])
    d.close('GameObjectSave')
    if base_cls == 'UnitSaveState':
        unit_flags = record.get('unit_flags', 0)
        d.item('UnitFlags', unit_flags)
        for name, value in record.get('unit_items', []):
            d.item(name, value)
    d.close(base_tag)
    for name, value in record.get('kind_items', []):
        if isinstance(value, tuple):
            vec3(d, name, value)
        else:
            d.item(name, value)
    d.close('SaveState')


def cargo(d, tag, capacity, members):
    d.open_value(tag, 'Cargo')
    d.item('Capacity', capacity)
    list_of(d, 'Members', 'vector<intrusive_ptr<GameObject>>',
            [(lambda m=m: counted_object(d, 'item', m)) for m in members])
    d.close(tag)


def game_object(d, u):
    d.open_value('GameObject', 'GameObject')
    d.item('Name', u['name'])
    d.item('DescName', u['desc'])
    d.item('Id', u['id'])
    d.item('PlayerId', u.get('player', 0))
    save_record(d, u)
    d.item('Health', u.get('health', 10))
    d.item('Fuel', u.get('fuel', 0))
    d.item('Ammo', u.get('ammo', 0))
    d.item('AvailableOrders', u.get('orders', 1))
    d.item('EnabledOrders', u.get('orders', 1))
    d.close('GameObject')


def body(d, u):
    kind = u['kind']
    d.open_value('Leaf', kind + 'Leaf')
    if kind == 'Torpedo':
        d.open_value('_Base', 'ShellObject')
        game_object(d, u)
        d.open_value('Attacker', 'intrusive_ptr<GameObject>')
        d.null_pointer('intrusive_ptr')
        d.close('Attacker')
        d.close('_Base')
        d.open_value('State', 'TorpedoState')
        d.open_value('ShellObjectState', 'ShellObjectState')
        d.open_value('GameObjectState', 'GameObjectState')
        matrix(d, 'Transformation', 'Transformation', u['at'])
        d.item('Epoch', 0)
        d.close('GameObjectState')
        d.close('ShellObjectState')
        d.close('State')
        d.close('Leaf')
        return
    d.open_value('_Base', 'Unit')
    game_object(d, u)
    cargo(d, 'Crew', u.get('crew_capacity', len(u.get('crew', []))), u.get('crew', []))
    cargo(d, 'Passengers', u.get('passenger_capacity', len(u.get('passengers', []))), u.get('passengers', []))
    list_of(d, 'CannonCrew', 'vector<intrusive_ptr<GameObject>>', [])
    d.item('MovingBehaviour', 2)
    d.item('FiringBehaviour', 2)
    d.item('SoldierBehaviour', u.get('behaviour', 3))
    d.open_value('Armament', 'Armament')
    list_of(d, 'Guns', 'vector<Gun>', [])
    d.close('Armament')
    d.item('MicroAIBehaviour', 2)
    d.close('_Base')
    d.open_value('State', kind + 'State')
    d.open_value('UnitState', 'UnitState')
    d.open_value('GameObjectState', 'GameObjectState')
    matrix(d, 'Transformation', 'Transformation', u['at'])
    d.item('Epoch', 0)
    d.close('GameObjectState')
    matrix(d, 'RenderTransform', 'RenderTransformation', u['at'])
    d.close('UnitState')
    if kind == 'Ship':
        d.item('ShipHarborState', 0)
    d.close('State')
    d.close('Leaf')
    if kind == 'Ship':
        cargo(d, 'Turrets', len(u['turrets']), u['turrets'])
    if kind == 'Soldier':
        d.item('Experience', u.get('experience', 0))
        d.item('RegenerateTimeOut', u.get('regenerate', 0))


def objects_file(top):
    d = Doc()
    d.lines = ['<?xml version="1.0" encoding="UTF-8" standalone="yes" ?>',
               '<!DOCTYPE boost_serialization>',
               '<boost_serialization signature="serialization::archive" version="4">']
    d.open_value('Objects', 'ObjectContainer')
    d.item('Count', len(top))
    for unit_id in top:
        object_pointer(d, 'Object', unit_id)
    d.close('Objects')
    d.lines.append('</boost_serialization>')
    return '\n'.join(d.lines) + '\n'


# --- the mission ------------------------------------------------------------------------------

MICRO_AI = [('MicroAIState', 0), ('MicroAIFlags', 0), ('MicroAITarget', 0),
            ('CheckMicroAITimeout', 3), ('CheckSupplyTimeout', 40), ('MovingFlags', 0),
            ('SuspendCount', 0), ('FireFlags', 0), ('FiringTimer', 0), ('GunIndex', 0),
            ('Callbacks', 0)]


def soldier_record(experience, posture, action, track, start_or_last, end, idle, unit_flags=0,
                   unit_items=(), orders=(), state_orders=()):
    return {'flags': 0x402, 'unit_flags': unit_flags, 'unit_items': list(unit_items),
            'orders': list(orders), 'state_orders': list(state_orders),
            'kind_items': [('Experience', experience), ('SoldierMovementState', posture),
                           ('SoldierActionState', action), ('AnimationTrack', track),
                           ('AnimationStart' if track >= 0 else 'LastPlayedTrack', start_or_last),
                           ('AnimationEnd', end), ('IdleTimer', idle)]}


def add(**u):
    UNITS[u['id']] = u


add(kind='Tank', name='Panzer', desc='Units/panzer.dsc', id=1, player=1, at=(10, 0, 10),
    health=120, fuel=60, orders=7, crew=[2, 3],
    record={'flags': 0x402, 'unit_flags': 0x1200,
            'unit_items': MICRO_AI + [('GroupName', 'Alpha'), ('CheckGroupMAITimeout', 5)],
            'orders': [
                {'key': 'AttackObjectCommand', 'base': 'MicroAIBaseCommand', 'state': 1, 'cmd': 15,
                 'items': [('Object', 'object', 16), ('PointOnObject', 'vec3', (0, 1, 0))]},
                {'key': 'AttackPlaceCommand', 'base': 'MicroAIBaseCommand', 'cmd': 14,
                 'items': [('Position', 'vec3', (40, 0, 40))]}]})
add(kind='Soldier', name='Gunner', desc='Units/rifleman.dsc', id=2, player=1, at=(10, 0, 10),
    orders=15, experience=300, regenerate=1.5,
    record=soldier_record(300, 1, 8, 0, 0.5, 12, 0))
add(kind='Soldier', name='Driver', desc='Units/rifleman.dsc', id=3, player=1, at=(10, 0, 10),
    orders=15, record=soldier_record(0, 1, 8, -1, 1, -1, 320))
add(kind='Vehicle', name='Tractor', desc='Units/tractor.dsc', id=4, at=(20, 0, 10), health=60,
    fuel=40, orders=7,
    record={'flags': 0x402, 'unit_flags': 0x208, 'unit_items': [('Child', 5)] + MICRO_AI})
add(kind='Cannon', name='Pak', desc='Units/pak.dsc', id=5, at=(20, 0, 14), health=40, orders=7,
    record={'flags': 0x402, 'unit_flags': 0x204, 'unit_items': [('Parent', 4)] + MICRO_AI,
            'kind_items': [('BattleState', 0)]})
add(kind='Soldier', name='Rifleman', desc='Units/rifleman.dsc', id=6, player=1, at=(30, 0, 5),
    orders=15, experience=120, regenerate=1.5,
    record=soldier_record(120, 3, 0, 1, 2.5, 40, 0, 0x200, MICRO_AI, orders=[
        {'key': 'FollowCommand', 'base': 'MicroAIBaseCommand', 'cmd': 20,
         'items': [('Object', 'object', 1), ('Distance', 'float', 8)]}],
        state_orders=[{'key': 'ChangeFiringBehaviourCommand', 'base': 'StateBaseCommand',
                       'origin': 2, 'items': [('FiringBehaviour', 'int', 1)]}]))
add(kind='Soldier', name='Sentry', desc='Units/rifleman.dsc', id=7, at=(32, 0, 5), orders=15,
    record=soldier_record(0, 2, 9, -1, 0, -1, 250, 0x200, MICRO_AI))
add(kind='Airfield', name='Field', desc='Units/airfield.dsc', id=8, at=(0, 0, 0), health=500,
    passengers=[None, 9, None], passenger_capacity=3)
add(kind='Airplane', name='Parked', desc='Units/plane.dsc', id=9, at=(0, 0, 0), health=50,
    record={'kind_items': [('AirplaneActionState', 0), ('Airfield', 8)]})
add(kind='Airplane', name='Flying', desc='Units/plane.dsc', id=10, at=(50, 20, 50), health=50,
    record={'kind_items': [('AirplaneActionState', 5), ('Airfield', 0),
                           ('DesiredDirection', (1, 0, 0)), ('HeightSpeed', 0.5),
                           ('MaxHeightSpeed', 1), ('SideSpeed', 0.25)]})
add(kind='Ship', name='Cruiser', desc='Units/ship.dsc', id=11, at=(60, 0, 0), health=900,
    passengers=[14], passenger_capacity=2, turrets=[12, 13])
add(kind='Submarine', name='Turret1', desc='Units/turret.dsc', id=12, at=(60, 0, 0), health=30)
add(kind='Submarine', name='Turret2', desc='Units/turret.dsc', id=13, at=(60, 0, 0), health=30)
add(kind='Soldier', name='Marine', desc='Units/rifleman.dsc', id=14, at=(60, 0, 0), orders=15,
    experience=60, record=soldier_record(60, 0, 8, -1, 1, -1, 100))
add(kind='Harbor', name='Dock', desc='Units/harbor.dsc', id=15, at=(70, 0, 0), health=1000)
add(kind='Submarine', name='Eel', desc='Units/submarine.dsc', id=16, at=(80, 0, 0), health=200)
add(kind='Train', name='Engine', desc='Units/locomotive.dsc', id=17, at=(0, 0, 60), health=300,
    record={'unit_flags': 8, 'unit_items': [('Child', 18)]})
add(kind='Train', name='Wagon', desc='Units/wagon.dsc', id=18, at=(0, 0, 70), health=150,
    record={'unit_flags': 4, 'unit_items': [('Parent', 17)]})
add(kind='Torpedo', name='Fish', desc='Shells/torpedo.dsc', id=19, at=(75, 0, 5), health=0)

sys.stdout.write(objects_file([1, 4, 5, 6, 7, 8, 10, 11, 15, 16, 17, 18, 19]))
