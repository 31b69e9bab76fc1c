/*
 * Builds the field tree that lets an editor show and change a shell desc: the common object fields
 * first, then the flight speed and a growable list of trails. One maker describes a trail both
 * when the tree is built and when the list asks the item descriptor for a new element, so both
 * kinds look alike. The makers receive addresses inside the desc, which therefore has to outlive
 * the tree.
 */
#include "Common/GameComponents/GameObjects/Descriptors/ShellObjectFieldDescriptors.h"

#include "Common/GameComponents/FieldDescriptors/FieldDescriptorMakers.h"
#include "Common/GameComponents/GameObjects/Descriptors/ConvertingFieldDescriptors.h"
#include "Common/GameComponents/GameObjects/Descriptors/FileKinds.h"
#include "Common/GameComponents/GameObjects/Descriptors/GameObjectDescFieldDescriptor.h"
#include "Common/GameComponents/GameObjects/Descriptors/StructureLists.h"

#include <climits>
#include <utility>

namespace objects::descriptors {

using Trace = ShellObjectDesc::TraceDescriptor;

std::unique_ptr<common::StructFieldDescriptor> CreateShellTraceFieldDescriptor(Trace& trace,
                                                                               std::wstring name) {
    auto s = std::make_unique<common::StructFieldDescriptor>(&trace, std::move(name));
    // Any int is accepted, negative ones included, while the trail locators of units start at 0.
    s->AddField(common::FieldDescriptorHelper::CreateNumericFieldDescriptor<int>(
        &trace.Locator, L"Locator", 1, INT_MIN, INT_MAX));
    s->AddField(CreateFileFieldDescriptor(&trace.ParticleSystem, L"ParticleSystem",
                                          ParticleSystemFileKind()));
    return s;
}

const common::FieldDescriptorHelper::VectorItemDescriptor<Trace>& ShellTraceItemDescriptor() {
    // Built on the first call and kept for the rest of the program, so lists may hold on to the
    // reference.
    static const common::FieldDescriptorHelper::VectorItemDescriptor<Trace> items(
        &DescribeElement<Trace, &CreateShellTraceFieldDescriptor>);
    return items;
}

} // namespace objects::descriptors

namespace objects {

std::unique_ptr<common::FieldDescriptor> ShellObjectDesc::CreateDescriptor() {
    using namespace descriptors;
    // This has to come first: its constructor fills the file kinds before a trail asks for
    // ParticleSystemFileKind.
    auto tree = std::make_unique<GameObjectDescFieldDescriptor>(*this);
    tree->AddField(CreateSpeedFieldDescriptor(&Speed, L"Speed"));
    // A trail is shown by the name scripts give it; desc files do not store it.
    tree->AddField(common::FieldDescriptorHelper::CreateArrayFieldDescriptor(
        Traces, L"Traces", L"Trace", ShellTraceItemDescriptor(),
        common::ArrayFieldDescriptor::GrowableStructures,
        [](TraceDescriptor& trace) { return CreateShellTraceFieldDescriptor(trace, trace.Name); }));
    return tree;
}

} // namespace objects
