// Stored forms of orders byte for byte against fixtures made by hand from the layout, in both
// archive forms, and what a damaged order record does to the read.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <boost/archive/archive_exception.hpp>
#include <boost/serialization/library_version_type.hpp>
#include <boost/serialization/list.hpp>

#include "OrderTestSupport.h"

namespace {

using namespace objects;
using object_testing::Form;
using State = GameObjectCommand::State;

// The trigger the fixtures aim their orders at: "T9", id 9, no save record.
GameObjectPtr OrderRecordTarget() {
    // Makes a new trigger on each call. A fixture in which two orders share their target has to
    // call this once and use the result twice.
    return object_testing::MakeFixtureTrigger(L"T9", 9, {});
}

// Sets the state and hands the new order over to a counted pointer, so it can stand directly in a
// queue's initializer list. Orders built without it stay in the state their constructor gives.
template <class T>
GameObjectCommandPtr WithState(T* order, State state) {
    order->SetState(state);
    return order;
}

// One stored record and the way to build its orders. The orders come from a function, so they are
// made when a test asks for them and not while the parameter list is put together.
struct OrderFixture {
    // Also the name under which the fixture is read. The damage test reads names that begin with
    // "orders-" as a list, so a record of several orders needs that prefix.
    const char* name;
    std::function<CommandQueue()> make; // one order: saved as "Command", more: as "Commands"
};

// The records span plain and nested payloads, references to objects, a set and a null event, and
// orders in states other than New.
std::vector<OrderFixture> OrderFixtures() {
    return {
        {"order-cancel",
         [] { return CommandQueue{WithState(new CancelCommand(7, {}, 1), State::Running)}; }},
        {"order-attack-from-house",
         [] {
             // Translation and position get different numbers, so a mix-up of the two shows in the
             // bytes and in the field checks.
             math::mat4x4 transform;
             transform.SetTranslation({4.0f, 5.0f, 6.0f});
             return CommandQueue{
                 new AttackFromHouseCommand(15, {transform, {1.0f, 2.0f, 3.0f}, 4}, 3)};
         }},
        {"order-board-to-trench",
         [] {
             return CommandQueue{new BoardToTrenchCommand(36, {OrderRecordTarget(), 2}, 3)};
         }},
        {"order-start-plane",
         [] {
             return CommandQueue{
                 WithState(new StartPlane(17, {3, {10.0f, 0.0f, -20.0f}}, 0), State::Interrupted)};
         }},
        {"order-move-to-zone",
         [] {
             return CommandQueue{
                 WithState(new MoveToZoneCommand(42, {5, 0.5f}, 1), State::Running)};
         }},
        {"order-set-event",
         [] {
             scripts::LuaValue value;
             value.SetString(L"ok");
             return CommandQueue{new SetEventCommand({L"reached", new scripts::Event(value)}, 1)};
         }},
        {"order-set-event-empty",
         [] {
             return CommandQueue{new SetEventCommand({L"reached", nullptr}, 1)};
         }},
        {"orders-shared-target",
         [] {
             // One trigger for both orders: the record must refer to a single object, and the read
             // must restore that sharing.
             const GameObjectPtr target = OrderRecordTarget();
             return CommandQueue{new BoardCommand(21, {target}, 0),
                                 new HealCommand(31, {target}, 0)};
         }},
        {"orders-behaviour",
         [] {
             // The same payload and origin three times, so the classes are the only difference
             // between these orders.
             return CommandQueue{new ChangeFiringBehaviourCommand(-1, {2}, 1),
                                 new ChangeMicroAIBehaviourCommand(-1, {2}, 1),
                                 new ChangeMovingBehaviourCommand(-1, {2}, 1)};
         }},
    };
}

std::string SaveOrders(Form form, const CommandQueue& orders) {
    // A single order is saved on its own and several as a queue. LoadOrders has to make the same
    // choice, as the two have different roots.
    if (orders.size() == 1) return order_testing::SaveCommand(form, orders.front());
    return object_testing::Save(form, "Commands", orders);
}

// The caller gives the number of orders, because it decides which root is expected. A count of 1
// reads a single order; another count reads the queue, whatever its real length.
CommandQueue LoadOrders(Form form, const std::string& bytes, std::size_t count) {
    if (count == 1) return CommandQueue{order_testing::LoadCommand(form, bytes)};
    CommandQueue orders;
    object_testing::Load(form, bytes, "Commands", orders);
    return orders;
}

class OrderRecord : public ::testing::TestWithParam<std::tuple<Form, OrderFixture>> {};

// Writing is compared with the fixture, and reading starts from the fixture rather than from the
// bytes just written, so an error made alike in both directions cannot cancel itself out.
TEST_P(OrderRecord, IsWrittenAsTheFixtureAndReadsBackTheSame) {
    const auto& [form, fixture] = GetParam();
    const CommandQueue orders = fixture.make();
    const std::string expected = object_testing::ReadFixture(form, fixture.name);
    const std::string written = SaveOrders(form, orders);
    EXPECT_EQ(written, expected);
    const CommandQueue loaded = LoadOrders(form, expected, orders.size());
    // The loop below steps through the originals alongside the loaded orders, so unequal lengths
    // must stop the test here.
    ASSERT_EQ(loaded.size(), orders.size());
    auto original = orders.begin();
    for (const GameObjectCommandPtr& order : loaded) {
        ASSERT_TRUE(order);
        // Key and state are compared directly; the payload is covered by the save after the loop.
        EXPECT_EQ(order_testing::KeyOf(*order), order_testing::KeyOf(**original));
        EXPECT_EQ(order->GetState(), (*original)->GetState());
        ++original;
    }
    EXPECT_EQ(SaveOrders(form, loaded), expected);
}

INSTANTIATE_TEST_SUITE_P(BothForms, OrderRecord,
                         ::testing::Combine(::testing::Values(Form::Binary, Form::Xml),
                                            ::testing::ValuesIn(OrderFixtures())),
                         [](const auto& info) {
                             // GoogleTest accepts only letters, digits and underscores in such a
                             // name, so the dashes are replaced: order-start-plane ends up as
                             // order_start_plane behind the name of the form.
                             std::string name =
                                 std::string(object_testing::FormName(std::get<0>(info.param))) +
                                 "_" + std::get<1>(info.param).name;
                             for (char& c : name) {
                                 if (c == '-') c = '_';
                             }
                             return name;
                         });

// Equal bytes do not show which field a value landed in, so here the values of chosen fixtures are
// checked field by field.
TEST(OrderRecordValues, ReadBackIntoTheirFields) {
    for (Form form : {Form::Binary, Form::Xml}) {
        SCOPED_TRACE(object_testing::FormName(form));
        const auto house = order_testing::LoadCommand(
            form, object_testing::ReadFixture(form, "order-attack-from-house"));
        // The pointer cast gives null for a wrong class, which the assertion catches before a
        // field is touched.
        const auto* fire = dynamic_cast<const AttackFromHouseCommand*>(house.get());
        ASSERT_NE(fire, nullptr);
        EXPECT_EQ(fire->Position, (math::vec3{1.0f, 2.0f, 3.0f}));
        EXPECT_EQ(fire->Transform.GetTranslation(), (math::vec3{4.0f, 5.0f, 6.0f}));
        EXPECT_EQ(fire->Burst, 4);
        // The fixture was built with origin 3, the value of kKindRoutine.
        EXPECT_EQ(fire->GetOrderType(), order_types::kKindRoutine);
        EXPECT_EQ(fire->GetCmdId(), 15);

        const auto trench = order_testing::LoadCommand(
            form, object_testing::ReadFixture(form, "order-board-to-trench"));
        const auto* board = dynamic_cast<const BoardToTrenchCommand*>(trench.get());
        ASSERT_NE(board, nullptr);
        ASSERT_TRUE(board->Trench);
        EXPECT_EQ(board->Trench->GetId(), 9);
        EXPECT_EQ(board->Position, 2);

        const auto zone = order_testing::LoadCommand(
            form, object_testing::ReadFixture(form, "order-move-to-zone"));
        const auto* move = dynamic_cast<const MoveToZoneCommand*>(zone.get());
        ASSERT_NE(move, nullptr);
        EXPECT_EQ(move->Zone, 5);
        EXPECT_EQ(move->DistanceToDest, 0.5f);

        const auto event =
            order_testing::LoadCommand(form, object_testing::ReadFixture(form, "order-set-event"));
        const auto* raise = dynamic_cast<const SetEventCommand*>(event.get());
        ASSERT_NE(raise, nullptr);
        EXPECT_EQ(raise->Name, L"reached");
        ASSERT_TRUE(raise->Event);
        EXPECT_EQ(raise->Event->GetValue().GetString(), L"ok");
        const auto empty = order_testing::LoadCommand(
            form, object_testing::ReadFixture(form, "order-set-event-empty"));
        // A set-event order without an event must come back with a null pointer and not with an
        // empty event.
        EXPECT_FALSE(dynamic_cast<const SetEventCommand&>(*empty).Event);

        CommandQueue shared;
        object_testing::Load(form, object_testing::ReadFixture(form, "orders-shared-target"),
                             "Commands", shared);
        ASSERT_EQ(shared.size(), 2u);
        const auto& first = dynamic_cast<const BoardCommand&>(*shared.front());
        const auto& second = dynamic_cast<const HealCommand&>(*shared.back());
        // Compares addresses: both orders must point at one and the same trigger.
        EXPECT_EQ(first.Object, second.Object);
    }
}

// The three behaviour orders are saved with equal payloads. What follows the key must then be
// equal, or the layout would depend on the class.
TEST(OrderRecordValues, BehaviourOrdersDifferByTheirKeyAlone) {
    const GameObjectCommandPtr orders[] = {new ChangeFiringBehaviourCommand(-1, {2}, 1),
                                           new ChangeMicroAIBehaviourCommand(-1, {2}, 1),
                                           new ChangeMovingBehaviourCommand(-1, {2}, 1)};
    std::vector<std::string> bodies;
    for (const GameObjectCommandPtr& order : orders) {
        std::string bytes = order_testing::SaveCommand(Form::Binary, order);
        const std::string key = order_testing::KeyOf(*order);
        // The cut is made behind the key, since the length stored in front of it varies with the
        // class name as well.
        const std::size_t at = bytes.find(key);
        ASSERT_NE(at, std::string::npos);
        bodies.push_back(bytes.substr(at + key.size()));
    }
    EXPECT_EQ(bodies[0], bodies[1]);
    EXPECT_EQ(bodies[1], bodies[2]);
}

// Damaged records -------------------------------------------------------------------------------

struct DamagedOrderRow {
    const char* name;
    Form form;
    std::function<std::string()> bytes;
};

// Changes the first match only. A missing text throws, since an unaltered record would load and
// say nothing about the damage; std::runtime_error is not an archive exception, so it cannot be
// taken for the expected one.
std::string ReplaceOnce(std::string text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    if (at == std::string::npos) throw std::runtime_error("no " + from);
    return text.replace(at, from.size(), to);
}

// Hand-made damage to keys, classes and tags comes first, then cuts of the fixtures at several
// depths. Each row must end in an archive exception, not in another error and not in a half-read
// order.
TEST(OrderRecordDamage, FailsWithTheArchiveErrorAndLeaksNothing) {
    object_testing::EnsureRegistered();
    const auto fixture = [](Form form, const char* name) {
        return object_testing::ReadFixture(form, name);
    };
    std::vector<DamagedOrderRow> rows = {
        {"an unregistered key (binary)", Form::Binary,
         [&] {
             // The new key is as long as the old one, so the stored length still fits and the
             // lookup of the key is what fails.
             return ReplaceOnce(fixture(Form::Binary, "order-cancel"), "CancelCommand",
                                "CancelCommanX");
         }},
        {"an unregistered key (xml)", Form::Xml,
         [&] {
             return ReplaceOnce(fixture(Form::Xml, "order-cancel"), "\"CancelCommand\"",
                                "\"NoSuchCommand\"");
         }},
        {"a class that is no order (binary)", Form::Binary,
         [&] {
             std::string bytes = fixture(Form::Binary, "order-cancel");
             // Length and name change together, from 13 letters to 7, which keeps the record
             // readable up to the class itself. The explicit count of 4 is needed because the
             // length contains zero bytes, where a plain C string would end.
             bytes = ReplaceOnce(bytes, std::string("\x0d\x00\x00\x00", 4) + "CancelCommand",
                                 std::string("\x07\x00\x00\x00", 4) + "Trigger");
             return bytes;
         }},
        {"a class that is no order (xml)", Form::Xml,
         [&] {
             // Trigger is a known class but not an order, so the key is found and the failure has
             // to come from the type.
             return ReplaceOnce(fixture(Form::Xml, "order-cancel"), "\"CancelCommand\"",
                                "\"Trigger\"");
         }},
        {"a misnamed item (xml)", Form::Xml,
         [&] {
             // The opening tag stays as it was, so the two tags no longer match.
             return ReplaceOnce(fixture(Form::Xml, "order-start-plane"), "</IconIndex>",
                                "</IconIndeks>");
         }},
        {"a base part under _Base (xml)", Form::Xml,
         [&] {
             std::string text = fixture(Form::Xml, "order-cancel");
             // Start and end tag are both renamed, so they still match each other and only the
             // name differs from the expected one.
             text = ReplaceOnce(text, "<MicroAIBaseCommand ", "<_Base ");
             return ReplaceOnce(text, "</MicroAIBaseCommand>", "</_Base>");
         }},
    };
    // Cuts of every fixture: inside the header, the key, the base part, the payload and the
    // referenced objects. The XML reader stops at the root's end tag and reads no further.
    for (const OrderFixture& f : OrderFixtures()) {
        for (Form form : {Form::Binary, Form::Xml}) {
            const std::string whole = fixture(form, f.name);
            // For XML the cuts are measured from the last root end tag, since text missing behind
            // it would not be noticed. The search text has no closing bracket and so finds both
            // Command and Commands.
            const std::size_t end = form == Form::Binary ? whole.size() : whole.rfind("</Command");
            // With an end of 300 the cuts fall at 10, 100, 150, 291 and 299.
            for (std::size_t cut : {std::size_t{10}, end / 3, end / 2, end - 9, end - 1}) {
                // The bytes and the cut are captured by value because the row is used after these
                // loops are over. The name points to a literal, so it outlives the temporary list
                // of fixtures.
                rows.push_back({f.name, form, [whole, cut] { return whole.substr(0, cut); }});
            }
        }
    }
    for (const DamagedOrderRow& row : rows) {
        SCOPED_TRACE(std::string(row.name) + " " + object_testing::FormName(row.form));
        // Built outside the EXPECT_THROW, so a failure in preparing the bytes is not counted as a
        // failed load.
        const std::string bytes = row.bytes();
        // True for a name that starts with "orders-". The hand-made rows do not, as they alter
        // fixtures of one order. The 2 merely selects the queue form, also for the record of three
        // orders.
        const bool list = std::string(row.name).rfind("orders-", 0) == 0;
        // Exceptions derived from archive_exception count too, such as those of the XML archive.
        EXPECT_THROW(LoadOrders(row.form, bytes, list ? 2 : 1), boost::archive::archive_exception);
    }
}

} // namespace
