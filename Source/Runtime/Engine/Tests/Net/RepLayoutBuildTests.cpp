// Parents, commands and handles of class, function and struct layouts, and the lifetime list.
#include "RepLayoutFixture.h"

#include "UObject/Class.h"
#include "UObject/Property.h"

TEST_F(RepLayoutTest, ClassLayoutNumbersTopLevelCommandsAcrossParentsAndClosesWithArrayEnd) {
    // Health, Speed, two bits, Location, Scores, Items, Nested, Target, Title, Tag, roles, three
    // slots, Secret.
    ASSERT_EQ(Layout->Parents.Num(), 17);
    EXPECT_EQ(Layout->Cmds.Last().Type, ERepCmdKind::ArrayEnd);
    EXPECT_EQ(Layout->Owner, Class);

    // Top-level handles run 1, 2, 3 ... in command order; arrays' inner commands are skipped.
    uint16 Expected = 0;
    for (int32 CmdIndex = 0; CmdIndex < Layout->Cmds.Num() - 1;) {
        const FRepCmd& Cmd = Layout->Cmds[CmdIndex];
        EXPECT_EQ(Cmd.Handle, ++Expected) << CmdIndex;
        CmdIndex = Cmd.Type == ERepCmdKind::DynamicArray ? Cmd.SkipTo : CmdIndex + 1;
    }

    struct FKindCase {
        const TCHAR* Name;
        ERepCmdKind Kind;
    };
    const FKindCase Kinds[] = {
        {u"Health", ERepCmdKind::Int},   {u"Speed", ERepCmdKind::Float},  {u"bAlive", ERepCmdKind::Bool},
        {u"Location", ERepCmdKind::Vector}, {u"Scores", ERepCmdKind::DynamicArray}, {u"Target", ERepCmdKind::Object},
        {u"Title", ERepCmdKind::String}, {u"Tag", ERepCmdKind::Name},     {u"Role", ERepCmdKind::Byte},
    };
    for (const FKindCase& Case : Kinds) EXPECT_EQ(FirstCmdOf(Case.Name).Type, Case.Kind) << int32(&Case - Kinds);

    // Bits sharing a byte are ordered by name.
    EXPECT_EQ(FirstCmdOf(u"bAlive").Offset, FirstCmdOf(u"bHidden").Offset);
    EXPECT_LT(ParentOf(u"bAlive"), ParentOf(u"bHidden"));

    // A fixed-size array: one parent per element, an element size apart, each with its own handle.
    for (int32 Element = 0; Element < 3; ++Element) {
        const FRepParent& Parent = Layout->Parents[ParentOf(u"Slots", Element)];
        EXPECT_EQ(Parent.EndCmd - Parent.FirstCmd, 1);
        EXPECT_EQ(FirstCmdOf(u"Slots", Element).Offset, FirstCmdOf(u"Slots").Offset + Element * 4);
        EXPECT_EQ(HandleOf(u"Slots", Element), HandleOf(u"Slots") + Element);
    }
}

TEST_F(RepLayoutTest, StructMembersAndDynamicArraysGetTheirOwnLevels) {
    // A member-wise struct: float at 0, array at 8 (its inner level and bracket), bool at 24.
    const FRepParent& Nested = Layout->Parents[ParentOf(u"Nested")];
    ASSERT_EQ(Nested.EndCmd - Nested.FirstCmd, 5);
    const FRepCmd* Cmd = &Layout->Cmds[Nested.FirstCmd];
    const int32 Base = Cmd[0].Offset;
    EXPECT_EQ(Cmd[0].Type, ERepCmdKind::Float);
    EXPECT_EQ(Cmd[1].Type, ERepCmdKind::DynamicArray);
    EXPECT_EQ(Cmd[1].Offset, Base + 8);
    EXPECT_EQ(Cmd[1].SkipTo, Nested.FirstCmd + 4);
    EXPECT_EQ(Cmd[2].Type, ERepCmdKind::Int);
    EXPECT_EQ(Cmd[2].Handle, 1);
    EXPECT_EQ(Cmd[2].Offset, 0);
    EXPECT_EQ(Cmd[3].Type, ERepCmdKind::ArrayEnd);
    EXPECT_EQ(Cmd[4].Type, ERepCmdKind::Bool);
    EXPECT_EQ(Cmd[4].Offset, Base + 24);
    EXPECT_EQ(Cmd[1].Handle, Cmd[0].Handle + 1);
    EXPECT_EQ(Cmd[4].Handle, Cmd[0].Handle + 2);

    // An array of member-wise structs: inner handles 1 and 2, offsets within the element.
    const FRepCmd* Items = &FirstCmdOf(u"Items");
    EXPECT_EQ(Items[0].ElementSize, sizeof(FRepTestItem));
    EXPECT_EQ(Items[1].Handle, 1);
    EXPECT_EQ(Items[2].Handle, 2);
    EXPECT_EQ(Items[2].Offset, 4);
    EXPECT_EQ(Items[3].Type, ERepCmdKind::ArrayEnd);
}

TEST_F(RepLayoutTest, LifetimeListSplitsUnconditionalAndConditionalParentsAndSwapsRoles) {
    const int32 Role = ParentOf(u"Role");
    const int32 RemoteRole = ParentOf(u"RemoteRole");
    EXPECT_EQ(Layout->RoleIndex, Role);
    EXPECT_EQ(Layout->RemoteRoleIndex, RemoteRole);
    EXPECT_EQ(Layout->Parents[Role].RoleSwapIndex, RemoteRole);
    EXPECT_EQ(Layout->Parents[RemoteRole].RoleSwapIndex, Role);
    EXPECT_EQ(Layout->FirstHeaderParent, 0);

    const FRepParent& Health = Layout->Parents[ParentOf(u"Health")];
    EXPECT_EQ(Health.Flags, uint32(PARENT_Lifetime));
    EXPECT_TRUE(Layout->UnconditionalParents.Contains(uint16(ParentOf(u"Health"))));

    // Conditional entries: the owner-only one as listed; the remote role, listed unconditional,
    // goes by its Active flag alone and keeps both its listed condition and its Conditional flag.
    ASSERT_EQ(Layout->ConditionalProperties.Num(), 2);
    for (const FLifetimeProperty& Entry : Layout->ConditionalProperties) {
        if (Entry.RepIndex == ParentOf(u"Secret")) {
            EXPECT_EQ(Entry.Condition, COND_OwnerOnly);
        } else {
            EXPECT_EQ(Entry.RepIndex, RemoteRole);
            EXPECT_EQ(Entry.Condition, COND_ActiveFlagOnly);
        }
    }
    EXPECT_EQ(Layout->Parents[RemoteRole].Condition, COND_Unconditional);
    EXPECT_EQ(Layout->Parents[RemoteRole].Flags, uint32(PARENT_Lifetime | PARENT_Conditional));
    EXPECT_EQ(Layout->Parents[ParentOf(u"Scores")].RepNotifyCondition, RepNotifyAlways);
    EXPECT_EQ(Layout->UnconditionalParents.Num() + Layout->ConditionalProperties.Num(), Layout->Parents.Num());
}

TEST_F(RepLayoutTest, FunctionAndEmptyClassLayouts) {
    FRepLayout Function;
    Function.InitFromFunction(Class->FindFunctionNamed(FName(u"ServerAim")));
    ASSERT_EQ(Function.Parents.Num(), 2); // the return value is no parameter
    EXPECT_EQ(Function.Parents[0].Property->GetFName(), FName(u"Power"));
    EXPECT_EQ(Function.Parents[1].Property->GetFName(), FName(u"bCharged"));
    EXPECT_EQ(Function.Cmds.Num(), 2);

    FRepLayout Empty;
    Empty.InitFromClass(UObject::StaticClass());
    EXPECT_EQ(Empty.Parents.Num(), 0);
    ASSERT_EQ(Empty.Cmds.Num(), 1);
    EXPECT_EQ(Empty.Cmds[0].Type, ERepCmdKind::ArrayEnd);
    EXPECT_EQ(Empty.FirstHeaderParent, -1);
}
