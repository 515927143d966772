#include "Registrations/EngineEnumTable.h"
#include "Registrations/EngineEnums.h"

// Rows are data, kept in alphabetical order; the enumerations code uses by value take their
// names from the lists of their declarations.
const FEngineEnumRow GEngineEnumRows[GEngineEnumCount] = {
    {u"AnimationCompressionFormat", 0, u"ACF_None ACF_Float96NoW ACF_Fixed48NoW ACF_IntervalFixed32NoW "
     u"ACF_Fixed32NoW ACF_Float32NoW ACF_Identity ACF_MAX"},
    {u"AnimationKeyFormat", 0, u"AKF_ConstantKeyLerp AKF_VariableKeyLerp AKF_PerTrackCompression AKF_MAX"},
    {u"Beam2SourceTargetMethod", 0, u"PEB2STM_Default PEB2STM_UserSet PEB2STM_Emitter PEB2STM_Particle "
     u"PEB2STM_Actor PEB2STM_MAX"},
    {u"Beam2SourceTargetTangentMethod", 0, u"PEB2STTM_Direct PEB2STTM_UserSet PEB2STTM_Distribution "
     u"PEB2STTM_Emitter PEB2STTM_MAX"},
    {u"BeamModifierType", 0, u"PEB2MT_Source PEB2MT_Target PEB2MT_MAX"},
    {u"CylinderHeightAxis", 0, u"PMLPC_HEIGHTAXIS_X PMLPC_HEIGHTAXIS_Y PMLPC_HEIGHTAXIS_Z "
     u"PMLPC_HEIGHTAXIS_MAX"},
    {u"DistributionParamMode", 0, u"DPM_Normal DPM_Abs DPM_Direct DPM_MAX"},
    {u"EActorMetricsType", 0, u"METRICS_VERTS METRICS_TRIS METRICS_SECTIONS METRICS_MAX"},
    {u"EAdManagerDelegate", 0, u"AMD_ClickedBanner AMD_UserClosedAd AMD_MAX"},
    {u"EAdditiveAnimationType", 0, u"AAT_None AAT_LocalSpaceBase AAT_RotationOffsetMeshSpace AAT_MAX"},
    {u"EAdditiveBasePoseType", 0, u"ABPT_None ABPT_RefPose ABPT_AnimScaled ABPT_AnimFrame ABPT_MAX"},
    {u"EAngularConstraintMotion", 0, u"ACM_Free ACM_Limited ACM_Locked ACM_MAX"},
    {u"EAngularDriveMode", 1, u"SLERP TwistAndSwing EAngularDriveMode_MAX"},
    {u"EAnimGroupRole", 1, u"CanBeLeader AlwaysFollower AlwaysLeader EAnimGroupRole_MAX"},
    {u"EAnimLinkMethod", 1, u"Absolute Relative Proportional EAnimLinkMethod_MAX"},
    {u"EAnimNotifyEventType", 1, u"Begin End EAnimNotifyEventType_MAX"},
    {u"EAnimationMode", 1, u"AnimationBlueprint AnimationSingleNode EAnimationMode_MAX"},
    {u"EAntiAliasingMethod", 0, u"AAM_None AAM_FXAA AAM_TemporalAA AAM_MAX"},
    {u"EAntiAliasingMethodUI", 1, u"AAM_None AAM_FXAA AAM_TemporalAA AAM_MAX"},
    {u"EAspectRatioAxisConstraint", 0, u"AspectRatio_MaintainYFOV AspectRatio_MaintainXFOV "
     u"AspectRatio_MajorAxisFOV AspectRatio_MAX"},
    {u"EAttachLocation", 1, u"KeepRelativeOffset KeepWorldPosition SnapToTarget SnapToTargetIncludingScale "
     u"EAttachLocation_MAX"},
    {u"EAttenuationShape", 1, u"Sphere Capsule Box Cone EAttenuationShape_MAX"},
    {u"EAttractorParticleSelectionMethod", 0, u"EAPSM_Random EAPSM_Sequential EAPSM_MAX"},
    {u"EAudioOutputTarget", 1, u"Speaker Controller ControllerFallbackToSpeaker EAudioOutputTarget_MAX"},
    {u"EAutoPossessAI", 2, u"Disabled PlacedInWorld Spawned PlacedInWorldOrSpawned EAutoPossessAI_MAX"},
    {u"EAutoReceiveInput", 1, u"Disabled Player{0..7} EAutoReceiveInput_MAX"},
    {u"EAxisOption", 1, u"X Y Z X_Neg Y_Neg Z_Neg EAxisOption_MAX"},
    {u"EBeam2Method", 0, u"PEB2M_Distance PEB2M_Target PEB2M_Branch PEB2M_MAX"},
    {u"EBeamTaperMethod", 0, u"PEBTM_None PEBTM_Full PEBTM_Partial PEBTM_MAX"},
    {u"EBlendMode", 0, u"BLEND_Opaque BLEND_Masked BLEND_Translucent BLEND_Additive BLEND_Modulate "
     u"BLEND_MAX"},
    {u"EBlendSpaceAxis", 0, u"BSA_None BSA_X BSA_Y BSA_Max"},
    {u"EBlendableLocation", 0, u"BL_AfterTonemapping BL_BeforeTonemapping BL_BeforeTranslucency "
     u"BL_ReplacingTonemapper BL_MAX"},
    {u"EBlueprintPinStyleType", 0, u"BPST_Original BPST_VariantA BPST_MAX"},
    {u"EBlueprintStatus", 0, u"BS_Unknown BS_Dirty BS_Error BS_UpToDate BS_BeingCreated "
     u"BS_UpToDateWithWarnings BS_MAX"},
    {u"EBlueprintType", 0, u"BPTYPE_Normal BPTYPE_Const BPTYPE_MacroLibrary BPTYPE_Interface "
     u"BPTYPE_LevelScript BPTYPE_FunctionLibrary BPTYPE_MAX"},
    {u"EBodyCollisionResponse", 1, u"BodyCollision_Enabled BodyCollision_Disabled BodyCollision_MAX"},
    {u"EBoneAxis", 0, u"BA_X BA_Y BA_Z BA_MAX"},
    {u"EBoneControlSpace", 0, u"BCS_WorldSpace BCS_ComponentSpace BCS_ParentBoneSpace BCS_BoneSpace BCS_MAX"},
    {u"EBoneModificationMode", 0, u"BMM_Ignore BMM_Replace BMM_Additive BMM_MAX"},
    {u"EBoneRotationSource", 0, u"BRS_KeepComponentSpaceRotation BRS_KeepLocalSpaceRotation "
     u"BRS_CopyFromTarget BRS_MAX"},
    {u"EBoneSpaces", 1, u"WorldSpace ComponentSpace EBoneSpaces_MAX"},
    {u"EBoneTranslationRetargetingMode", 1, u"Animation Skeleton AnimationScaled AnimationRelative "
     u"EBoneTranslationRetargetingMode_MAX"},
    {u"EBoneVisibilityStatus", 0, u"BVS_HiddenByParent BVS_Visible BVS_ExplicitlyHidden BVS_MAX"},
    {u"EBrushType", 0, u"Brush_Default Brush_Add Brush_Subtract Brush_MAX"},
    {u"ECameraAlphaBlendMode", 1, u"CABM_Linear CABM_Cubic CABM_MAX"},
    {u"ECameraAnimPlaySpace", 1, u"CameraLocal World UserDefined ECameraAnimPlaySpace_MAX"},
    {u"ECameraProjectionMode", 1, u"Perspective Orthographic ECameraProjectionMode_MAX"},
    {u"ECanBeCharacterBase", 0, u"ECB_No ECB_Yes ECB_Owner ECB_MAX"},
    {u"ECanCreateConnectionResponse", 0, u"CONNECT_RESPONSE_MAKE CONNECT_RESPONSE_DISALLOW "
     u"CONNECT_RESPONSE_BREAK_OTHERS_A CONNECT_RESPONSE_BREAK_OTHERS_B "
     u"CONNECT_RESPONSE_BREAK_OTHERS_AB "
     u"CONNECT_RESPONSE_MAKE_WITH_CONVERSION_NODE CONNECT_RESPONSE_MAX"},
    {u"EClampMode", 0, u"CMODE_Clamp CMODE_ClampMin CMODE_ClampMax CMODE_MAX"},
    {u"EClearSceneOptions", 1, u"NoClear HardwareClear QuadAtMaxZ EClearSceneOptions_MAX"},
    {u"ECloudStorageDelegate", 0, u"CSD_KeyValueReadComplete CSD_KeyValueWriteComplete CSD_ValueChanged "
     u"CSD_DocumentQueryComplete CSD_DocumentReadComplete "
     u"CSD_DocumentWriteComplete CSD_DocumentConflictDetected CSD_MAX"},
    {u"ECollisionChannel", 0, FW_COLLISION_CHANNELS(FW_ENGINE_ENUM_VALUE)},
    {u"ECollisionEnabled", 1, u"NoCollision QueryOnly QueryAndPhysics ECollisionEnabled_MAX"},
    {u"ECollisionResponse", 0, u"ECR_Ignore ECR_Overlap ECR_Block ECR_MAX"},
    {u"ECollisionTraceFlag", 0, u"CTF_UseDefault CTF_UseSimpleAsComplex CTF_UseComplexAsSimple CTF_MAX"},
    {u"EComponentCreationMethod", 2, u"Native SimpleConstructionScript UserConstructionScript Instance "
     u"EComponentCreationMethod_MAX"},
    {u"EComponentMobility", 1, u"Static Stationary Movable EComponentMobility_MAX"},
    {u"EComponentSocketType", 1, u"Invalid Bone Socket EComponentSocketType_MAX"},
    {u"EComponentType", 1, u"None TranslationX TranslationY TranslationZ RotationX RotationY RotationZ "
     u"Scale EComponentType_MAX"},
    {u"ECompositeTextureMode", 0, u"CTM_Disabled CTM_NormalRoughnessToRed CTM_NormalRoughnessToGreen "
     u"CTM_NormalRoughnessToBlue CTM_NormalRoughnessToAlpha CTM_MAX"},
    {u"ECompositingSampleCount", 1, u"One=1 Two Four=4 Eight=8 ECompositingSampleCount_MAX"},
    {u"EConsoleType", 0, u"CONSOLE_Any CONSOLE_Mobile CONSOLE_MAX"},
    {u"EConstraintFrame", 1, u"Frame1 Frame2 EConstraintFrame_MAX"},
    {u"EConstraintTransform", 1, u"Absolute Relative EConstraintTransform_MAX"},
    {u"EControlConstraint", 1, u"Orientation Translation Max EControlConstraint_MAX"},
    {u"EControllerAnalogStick", 1, u"CAS_LeftStick CAS_RightStick CAS_MAX"},
    {u"ECsgOper", 0, u"CSG_Active CSG_Add CSG_Subtract CSG_Intersect CSG_Deintersect CSG_None CSG_MAX"},
    {u"ECustomDepth", 1, u"Disabled Enabled EnabledOnDemand ECustomDepth_MAX"},
    {u"ECustomMaterialOutputType", 0, u"CMOT_Float{1..4} CMOT_MAX"},
    {u"EDOFMode", 1, u"Default SixDOF YZPlane XZPlane XYPlane CustomPlane None EDOFMode_MAX"},
    {u"EDecalBlendMode", 0, u"DBM_Translucent DBM_Stain DBM_Normal DBM_Emissive "
     u"DBM_DBuffer_ColorNormalRoughness DBM_DBuffer_Color DBM_DBuffer_ColorNormal "
     u"DBM_DBuffer_ColorRoughness DBM_DBuffer_Normal DBM_DBuffer_NormalRoughness "
     u"DBM_DBuffer_Roughness DBM_MAX"},
    {u"EDecompressionType", 0, u"DTYPE_Setup DTYPE_Invalid DTYPE_Preview DTYPE_Native DTYPE_RealTime "
     u"DTYPE_Procedural DTYPE_Xenon DTYPE_Streaming DTYPE_MAX"},
    {u"EDemoPlayFailure", 1, u"Generic DemoNotFound Corrupt InvalidVersion EDemoPlayFailure_MAX"},
    {u"EDepthOfFieldFunctionValue", 0, u"TDOF_NearAndFarMask TDOF_NearMask TDOF_FarMask TDOF_MAX"},
    {u"EDepthOfFieldMethod", 0, u"DOFM_BokehDOF DOFM_Gaussian DOFM_CircleDOF DOFM_MAX"},
    {u"EDetailMode", 0, u"DM_Low DM_Medium DM_High DM_MAX"},
    {u"EDistributionVectorLockFlags", 0, u"EDVLF_None EDVLF_XY EDVLF_XZ EDVLF_YZ EDVLF_XYZ EDVLF_MAX"},
    {u"EDistributionVectorMirrorFlags", 0, u"EDVMF_Same EDVMF_Different EDVMF_Mirror EDVMF_MAX"},
    {u"EDrawDebugTrace", 1, u"None ForOneFrame ForDuration Persistent EDrawDebugTrace_MAX"},
    {u"EDynamicForceFeedbackAction", 1, u"Start Update Stop EDynamicForceFeedbackAction_MAX"},
    {u"EEarlyZPass", 1, u"None OpaqueOnly OpaqueAndMasked Auto EEarlyZPass_MAX"},
    {u"EEasingFunc", 1, u"Linear Step SinusoidalIn SinusoidalOut SinusoidalInOut EaseIn EaseOut EaseInOut "
     u"ExpoIn ExpoOut ExpoInOut CircularIn CircularOut CircularInOut EEasingFunc_MAX"},
    {u"EEdGraphPinDirection", 0, u"EGPD_Input EGPD_Output EGPD_MAX"},
    {u"EEmitterDynamicParameterValue", 0, u"EDPV_UserSet EDPV_VelocityX EDPV_VelocityY EDPV_VelocityZ "
     u"EDPV_VelocityMag EDPV_MAX"},
    {u"EEmitterNormalsMode", 0, u"ENM_CameraFacing ENM_Spherical ENM_Cylindrical ENM_MAX"},
    {u"EEmitterRenderMode", 0, u"ERM_Normal ERM_Point ERM_Cross ERM_LightsOnly ERM_None ERM_MAX"},
    {u"EEndPlayReason", 1, u"Destroyed LevelTransition EndPlayInEditor RemovedFromWorld Quit "
     u"EEndPlayReason_MAX"},
    {u"EEvaluateCurveTableResult", 1, u"RowFound RowNotFound EEvaluateCurveTableResult_MAX"},
    {u"EEvaluatorDataSource", 1, u"EDS_SourcePose EDS_DestinationPose EDS_MAX"},
    {u"EEvaluatorMode", 1, u"EM_Standard EM_Freeze EM_DelayedFreeze EM_MAX"},
    {u"EFilterInterpolationType", 0, u"BSIT_Average BSIT_Linear BSIT_Cubic BSIT_MAX"},
    {u"EFontCacheType", 2, u"Offline Runtime EFontCacheType_MAX"},
    {u"EFontImportCharacterSet", 0, u"FontICS_Default FontICS_Ansi FontICS_Symbol FontICS_MAX"},
    {u"EFrictionCombineMode", 1, u"Average Min Multiply Max EFrictionCombineMode_MAX"},
    {u"EFullyLoadPackageType", 0, u"FULLYLOAD_Map FULLYLOAD_Game_PreLoadClass FULLYLOAD_Game_PostLoadClass "
     u"FULLYLOAD_Always FULLYLOAD_Mutator FULLYLOAD_MAX"},
    {u"EFunctionInputType", 0, u"FunctionInput_Scalar FunctionInput_Vector{2..4} FunctionInput_Texture2D "
     u"FunctionInput_TextureCube FunctionInput_StaticBool "
     u"FunctionInput_MaterialAttributes FunctionInput_MAX"},
    {u"EGrammaticalGender", 1, u"Neuter Masculine Feminine Mixed EGrammaticalGender_MAX"},
    {u"EGrammaticalNumber", 1, u"Singular Plural EGrammaticalNumber_MAX"},
    {u"EGraphAxisStyle", 1, u"Lines Notches Grid EGraphAxisStyle_MAX"},
    {u"EGraphDataStyle", 1, u"Lines Filled EGraphDataStyle_MAX"},
    {u"EGraphType", 0, u"GT_Function GT_Ubergraph GT_Macro GT_Animation GT_StateMachine GT_MAX"},
    {u"EHasCustomNavigableGeometry", 1, u"No Yes EvenIfNotCollidable DontExport "
     u"EHasCustomNavigableGeometry_MAX"},
    {u"EHorizTextAligment", 0, u"EHTA_Left EHTA_Center EHTA_Right EHTA_MAX"},
    {u"EImpactDamageOverride", 0, u"IDO_None IDO_On IDO_Off IDO_MAX"},
    {u"EImportanceLevel", 0, u"IL_Off IL_Lowest IL_Low IL_Normal IL_High IL_Highest TEMP_BROKEN2 "
     u"EImportanceLevel_MAX"},
    {u"EIndirectLightingCacheQuality", 0, u"ILCQ_Off ILCQ_Point ILCQ_Volume ILCQ_MAX"},
    {u"EInitialOscillatorOffset", 0, u"EOO_OffsetRandom EOO_OffsetZero EOO_MAX"},
    {u"EInputConsumeOptions", 0, u"ICO_ConsumeAll ICO_ConsumeBoundKeys ICO_ConsumeNone ICO_MAX"},
    {u"EInputEvent", 0, u"IE_Pressed IE_Released IE_Repeat IE_DoubleClick IE_Axis IE_MAX"},
    {u"EInterpMoveAxis", 0, u"AXIS_TranslationX AXIS_TranslationY AXIS_TranslationZ AXIS_RotationX "
     u"AXIS_RotationY AXIS_RotationZ AXIS_MAX"},
    {u"EInterpToBehaviourType", 2, u"OneShot OneShot_Reverse Loop_Reset PingPong EInterpToBehaviourType_MAX"},
    {u"EInterpTrackMoveRotMode", 0, u"IMR_Keyframed IMR_LookAtGroup IMR_Ignore IMR_MAX"},
    {u"EInterpolationBlend", 1, u"Linear Cubic Sinusoidal EaseInOutExponent{2..5} MAX "
     u"EInterpolationBlend_MAX"},
    {u"EKinematicBonesUpdateToPhysics", 1, u"SkipSimulatingBones SkipAllBones "
     u"EKinematicBonesUpdateToPhysics_MAX"},
    {u"ELegendPosition", 1, u"Outside Inside ELegendPosition_MAX"},
    {u"ELightMapPaddingType", 0, u"LMPT_NormalPadding LMPT_PrePadding LMPT_NoPadding LMPT_MAX"},
    {u"ELightingBuildQuality", 0, u"Quality_Preview Quality_Medium Quality_High Quality_Production "
     u"Quality_MAX"},
    {u"ELinearConstraintMotion", 0, u"LCM_Free LCM_Limited LCM_Locked LCM_MAX"},
    {u"ELocationBoneSocketSelectionMethod", 0, u"BONESOCKETSEL_Sequential BONESOCKETSEL_Random "
     u"BONESOCKETSEL_MAX"},
    {u"ELocationBoneSocketSource", 0, u"BONESOCKETSOURCE_Bones BONESOCKETSOURCE_Sockets "
     u"BONESOCKETSOURCE_MAX"},
    {u"ELocationEmitterSelectionMethod", 0, u"ELESM_Random ELESM_Sequential ELESM_MAX"},
    {u"ELocationSkelVertSurfaceSource", 0, u"VERTSURFACESOURCE_Vert VERTSURFACESOURCE_Surface "
     u"VERTSURFACESOURCE_MAX"},
    {u"EMaterialDecalResponse", 0, u"MDR_None MDR_ColorNormalRoughness MDR_Color MDR_ColorNormal "
     u"MDR_ColorRoughness MDR_Normal MDR_NormalRoughness MDR_Roughness "
     u"MDR_MAX"},
    {u"EMaterialDomain", 0, u"MD_Surface MD_DeferredDecal MD_LightFunction MD_PostProcess MD_MAX"},
    {u"EMaterialPositionTransformSource", 0, u"TRANSFORMPOSSOURCE_Local TRANSFORMPOSSOURCE_World "
     u"TRANSFORMPOSSOURCE_MAX"},
    {u"EMaterialSamplerType", 0, u"SAMPLERTYPE_Color SAMPLERTYPE_Grayscale SAMPLERTYPE_Alpha "
     u"SAMPLERTYPE_Normal SAMPLERTYPE_Masks SAMPLERTYPE_DistanceFieldFont "
     u"SAMPLERTYPE_LinearColor SAMPLERTYPE_LinearGrayscale SAMPLERTYPE_MAX"},
    {u"EMaterialSceneAttributeInputMode", 1, u"Coordinates OffsetFraction "
     u"EMaterialSceneAttributeInputMode_MAX"},
    {u"EMaterialShadingModel", 0, u"MSM_Unlit MSM_DefaultLit MSM_Subsurface MSM_PreintegratedSkin "
     u"MSM_ClearCoat MSM_SubsurfaceProfile MSM_TwoSidedFoliage MSM_MAX"},
    {u"EMaterialTessellationMode", 0, u"MTM_NoTessellation MTM_FlatTessellation MTM_PNTriangles MTM_MAX"},
    {u"EMaterialUsage", 0, u"MATUSAGE_SkeletalMesh MATUSAGE_ParticleSprites MATUSAGE_BeamTrails "
     u"MATUSAGE_MeshParticles MATUSAGE_StaticLighting MATUSAGE_MorphTargets "
     u"MATUSAGE_SplineMesh MATUSAGE_Landscape MATUSAGE_InstancedStaticMeshes "
     u"MATUSAGE_Clothing MATUSAGE_UI MATUSAGE_MAX"},
    {u"EMaterialVectorCoordTransform", 0, u"TRANSFORM_World TRANSFORM_View TRANSFORM_Local "
     u"TRANSFORM_Tangent TRANSFORM_MAX"},
    {u"EMaterialVectorCoordTransformSource", 0, u"TRANSFORMSOURCE_World TRANSFORMSOURCE_Local "
     u"TRANSFORMSOURCE_Tangent TRANSFORMSOURCE_View "
     u"TRANSFORMSOURCE_MAX"},
    {u"EMatineeCaptureType", 1, u"AVI BMP PNG JPEG EMatineeCaptureType_MAX"},
    {u"EMaxConcurrentResolutionRule", 1, u"PreventNew StopOldest StopFarthestThenPreventNew "
     u"StopFarthestThenOldest EMaxConcurrentResolutionRule_MAX"},
    {u"EMeshCameraFacingOptions", 0, u"XAxisFacing_NoUp XAxisFacing_ZUp XAxisFacing_NegativeZUp "
     u"XAxisFacing_YUp XAxisFacing_NegativeYUp LockedAxis_ZAxisFacing "
     u"LockedAxis_NegativeZAxisFacing LockedAxis_YAxisFacing "
     u"LockedAxis_NegativeYAxisFacing VelocityAligned_ZAxisFacing "
     u"VelocityAligned_NegativeZAxisFacing VelocityAligned_YAxisFacing "
     u"VelocityAligned_NegativeYAxisFacing EMeshCameraFacingOptions_MAX"},
    {u"EMeshCameraFacingUpAxis", 0, u"CameraFacing_NoneUP CameraFacing_ZUp CameraFacing_NegativeZUp "
     u"CameraFacing_YUp CameraFacing_NegativeYUp CameraFacing_MAX"},
    {u"EMeshComponentUpdateFlag", 1, u"AlwaysTickPoseAndRefreshBones AlwaysTickPose "
     u"OnlyTickPoseWhenRendered EMeshComponentUpdateFlag_MAX"},
    {u"EMeshFeatureImportance", 1, u"Off Lowest Low Normal High Highest EMeshFeatureImportance_MAX"},
    {u"EMeshScreenAlignment", 0, u"PSMA_MeshFaceCameraWithRoll PSMA_MeshFaceCameraWithSpin "
     u"PSMA_MeshFaceCameraWithLockedAxis PSMA_MAX"},
    {u"EMicroTransactionDelegate", 0, u"MTD_PurchaseQueryComplete MTD_PurchaseComplete MTD_MAX"},
    {u"EMicroTransactionResult", 0, u"MTR_Succeeded MTR_Failed MTR_Canceled MTR_RestoredFromServer MTR_MAX"},
    {u"EModuleType", 0, u"EPMT_General EPMT_TypeData EPMT_Beam EPMT_Trail EPMT_Spawn EPMT_Required "
     u"EPMT_Event EPMT_Light EPMT_MAX"},
    {u"EMontageNotifyTickType", 1, u"Queued BranchingPoint EMontageNotifyTickType_MAX"},
    {u"EMoveComponentAction", 1, u"Move Stop Return EMoveComponentAction_MAX"},
    {u"EMovementMode", 0, u"MOVE_None MOVE_Walking MOVE_NavWalking MOVE_Falling MOVE_Swimming MOVE_Flying "
     u"MOVE_Custom MOVE_MAX"},
    {u"ENavCostDisplay", 1, u"TotalCost HeuristicOnly RealCostOnly ENavCostDisplay_MAX"},
    {u"ENavDataGatheringMode", 2, u"Default Instant Lazy ENavDataGatheringMode_MAX"},
    {u"ENavDataGatheringModeConfig", 2, u"Invalid Instant Lazy ENavDataGatheringModeConfig_MAX"},
    {u"ENavLinkDirection", 1, u"BothWays LeftToRight RightToLeft ENavLinkDirection_MAX"},
    {u"ENavPathEvent", 1, u"Cleared NewPath UpdatedDueToGoalMoved UpdatedDueToNavigationChanged Invalidated "
     u"RePathFailed Custom ENavPathEvent_MAX"},
    {u"ENavigationOptionFlag", 1, u"Default Enable Disable MAX ENavigationOptionFlag_MAX"},
    {u"ENavigationQueryResult", 1, u"Invalid Error Fail Success ENavigationQueryResult_MAX"},
    {u"ENetDormancy", 0, u"DORM_Never DORM_Awake DORM_DormantAll DORM_DormantPartial DORM_Initial DORN_MAX "
     u"ENetDormancy_MAX"},
    {u"ENetRole", 0, u"ROLE_None ROLE_SimulatedProxy ROLE_AutonomousProxy ROLE_Authority ROLE_MAX"},
    {u"ENetworkFailure", 1, FW_NETWORK_FAILURES(FW_ENGINE_ENUM_VALUE)},
    {u"ENodeAdvancedPins", 1, u"NoPins Shown Hidden ENodeAdvancedPins_MAX"},
    {u"ENodeTitleType", 1, u"FullTitle ListView EditableTitle MenuTitle MAX_TitleTypes ENodeTitleType_MAX"},
    {u"ENoiseFunction", 0, u"NOISEFUNCTION_Simplex NOISEFUNCTION_Perlin NOISEFUNCTION_Gradient "
     u"NOISEFUNCTION_FastGradient NOISEFUNCTION_MAX"},
    {u"ENormalMode", 0, u"NM_PreserveSmoothingGroups NM_RecalculateNormals NM_RecalculateNormalsSmooth "
     u"NM_RecalculateNormalsHard TEMP_BROKEN ENormalMode_MAX"},
    {u"ENotifyFilterType", 1, u"NoFiltering LOD ENotifyFilterType_MAX"},
    {u"ENotifyTriggerMode", 1, u"AllAnimations HighestWeightedAnimation None ENotifyTriggerMode_MAX"},
    {u"EObjectTypeQuery", 0, u"ObjectTypeQuery{1..32} ObjectTypeQuery_MAX EObjectTypeQuery_MAX"},
    {u"EOptimizationType", 0, u"OT_NumOfTriangles OT_MaxDeviation OT_MAX"},
    {u"EOrbitChainMode", 0, u"EOChainMode_Add EOChainMode_Scale EOChainMode_Link EOChainMode_MAX"},
    {u"EOrientPositionSelector", 1, u"Orientation Position OrientationAndPosition "
     u"EOrientPositionSelector_MAX"},
    {u"EOverlapFilterOption", 0, u"OverlapFilter_All OverlapFilter_DynamicOnly OverlapFilter_StaticOnly "
     u"OverlapFilter_MAX"},
    {u"EParticleAxisLock", 0, u"EPAL_NONE EPAL_X EPAL_Y EPAL_Z EPAL_NEGATIVE_X EPAL_NEGATIVE_Y "
     u"EPAL_NEGATIVE_Z EPAL_ROTATE_X EPAL_ROTATE_Y EPAL_ROTATE_Z EPAL_MAX"},
    {u"EParticleBurstMethod", 0, u"EPBM_Instant EPBM_Interpolated EPBM_MAX"},
    {u"EParticleCameraOffsetUpdateMethod", 0, u"EPCOUM_DirectSet EPCOUM_Additive EPCOUM_Scalar EPCOUM_MAX"},
    {u"EParticleCollisionComplete", 0, u"EPCC_Kill EPCC_Freeze EPCC_HaltCollisions EPCC_FreezeTranslation "
     u"EPCC_FreezeRotation EPCC_FreezeMovement EPCC_MAX"},
    {u"EParticleCollisionResponse", 1, u"Bounce Stop Kill EParticleCollisionResponse_MAX"},
    {u"EParticleEventType", 0, u"EPET_Any EPET_Spawn EPET_Death EPET_Collision EPET_Burst EPET_Blueprint "
     u"EPET_MAX"},
    {u"EParticleScreenAlignment", 0, u"PSA_FacingCameraPosition PSA_Square PSA_Rectangle PSA_Velocity "
     u"PSA_AwayFromCenter PSA_TypeSpecific PSA_MAX"},
    {u"EParticleSortMode", 0, u"PSORTMODE_None PSORTMODE_ViewProjDepth PSORTMODE_DistanceToView "
     u"PSORTMODE_Age_OldestFirst PSORTMODE_Age_NewestFirst PSORTMODE_MAX"},
    {u"EParticleSourceSelectionMethod", 0, u"EPSSM_Random EPSSM_Sequential EPSSM_MAX"},
    {u"EParticleSubUVInterpMethod", 0, u"PSUVIM_None PSUVIM_Linear PSUVIM_Linear_Blend PSUVIM_Random "
     u"PSUVIM_Random_Blend PSUVIM_MAX"},
    {u"EParticleSysParamType", 0, u"PSPT_None PSPT_Scalar PSPT_ScalarRand PSPT_Vector PSPT_VectorRand "
     u"PSPT_Color PSPT_Actor PSPT_Material PSPT_MAX"},
    {u"EParticleSystemOcclusionBoundsMethod", 0, u"EPSOBM_None EPSOBM_ParticleBounds EPSOBM_CustomBounds "
     u"EPSOBM_MAX"},
    {u"EParticleSystemUpdateMode", 0, u"EPSUM_RealTime EPSUM_FixedTime EPSUM_MAX"},
    {u"EParticleUVFlipMode", 2, u"None FlipUV FlipUOnly FlipVOnly RandomFlipUV RandomFlipUOnly "
     u"RandomFlipVOnly RandomFlipUVIndependent EParticleUVFlipMode_MAX"},
    {u"EPhysBodyOp", 0, u"PBO_None PBO_Term PBO_Disable PBO_MAX"},
    {u"EPhysicalSurface", 0, u"SurfaceType_Default SurfaceType{1..62} SurfaceType_Max EPhysicalSurface_MAX"},
    {u"EPhysicsSceneType", 0, u"PST_Sync PST_Cloth PST_Async PST_MAX"},
    {u"EPhysicsType", 0, u"PhysType_Default PhysType_Kinematic PhysType_Simulated PhysType_MAX"},
    {u"EPinHidingMode", 1, u"NeverAsPin PinHiddenByDefault PinShownByDefault AlwaysAsPin EPinHidingMode_MAX"},
    {u"EPlaneConstraintAxisSetting", 2, u"Custom X Y Z UseGlobalPhysicsSetting "
     u"EPlaneConstraintAxisSetting_MAX"},
    {u"EPlatformInterfaceDataType", 0, u"PIDT_None PIDT_Int PIDT_Float PIDT_String PIDT_Object PIDT_Custom "
     u"PIDT_MAX"},
    {u"EQuitPreference", 1, u"Quit Background EQuitPreference_MAX"},
    {u"ERadialImpulseFalloff", 0, u"RIF_Constant RIF_Linear RIF_MAX"},
    {u"EVoxelPartitioning", 1, u"Monotone Watershed ChunkyMonotone EVoxelPartitioning_MAX"},
    {u"ERefPoseType", 0, u"EIT_LocalSpace EIT_Additive EIT_MAX"},
    {u"ERelativeTransformSpace", 0, u"RTS_World RTS_Actor RTS_Component RTS_MAX"},
    {u"ERenderFocusRule", 2, u"Always NonPointer NavigationOnly Never ERenderFocusRule_MAX"},
    {u"EReporterLineStyle", 1, u"Line Dash EReporterLineStyle_MAX"},
    {u"ERichCurveInterpMode", 0, u"RCIM_Linear RCIM_Constant RCIM_Cubic RCIM_MAX"},
    {u"ERichCurveTangentMode", 0, u"RCTM_Auto RCTM_User RCTM_Break RCTM_MAX"},
    {u"ERichCurveTangentWeightMode", 0, u"RCTWM_WeightedNone RCTWM_WeightedArrive RCTWM_WeightedLeave "
     u"RCTWM_WeightedBoth RCTWM_MAX"},
    {u"ERootMotionMode", 1, u"NoRootMotionExtraction IgnoreRootMotion RootMotionFromEverything "
     u"RootMotionFromMontagesOnly ERootMotionMode_MAX"},
    {u"ERootMotionRootLock", 1, u"RefPose AnimFirstFrame Zero ERootMotionRootLock_MAX"},
    {u"ERoundingMode", 0, u"HalfToEven HalfFromZero HalfToZero FromZero ToZero ToNegativeInfinity "
     u"ToPositiveInfinity ERoundingMode_MAX"},
    {u"ERuntimeGenerationType", 2, u"Static DynamicModifiersOnly Dynamic LegacyGeneration "
     u"ERuntimeGenerationType_MAX"},
    {u"ESamplerSourceMode", 0, u"SSM_FromTextureAsset SSM_Wrap_WorldGroupSettings "
     u"SSM_Clamp_WorldGroupSettings SSM_MAX"},
    {u"ESceneCaptureSource", 0, u"SCS_SceneColorHDR SCS_FinalColorLDR SCS_MAX"},
    {u"ESceneDepthPriorityGroup", 0, u"SDPG_World SDPG_Foreground SDPG_MAX"},
    {u"ESceneTextureId", 0, u"PPI_SceneColor PPI_SceneDepth PPI_DiffuseColor PPI_SpecularColor "
     u"PPI_SubsurfaceColor PPI_BaseColor PPI_Specular PPI_Metallic PPI_WorldNormal "
     u"PPI_SeparateTranslucency PPI_Opacity PPI_Roughness PPI_MaterialAO "
     u"PPI_CustomDepth PPI_PostProcessInput{0..6} PPI_DecalMask PPI_ShadingModel "
     u"PPI_AmbientOcclusion PPI_MAX"},
    {u"ESettingsDOF", 1, u"Full3D YZPlane XZPlane XYPlane ESettingsDOF_MAX"},
    {u"ESettingsLockedAxis", 1, u"None X Y Z Invalid ESettingsLockedAxis_MAX"},
    {u"EShadowMapFlags", 0, u"SMF_None SMF_Streamed SMF_MAX"},
    {u"ESkyLightSourceType", 0, u"SLS_CapturedScene SLS_SpecifiedCubemap SLS_MAX"},
    {u"ESleepFamily", 2, u"Normal Sensitive ESleepFamily_MAX"},
    {u"ESoundDistanceCalc", 0, u"SOUNDDISTANCE_Normal SOUNDDISTANCE_InfiniteXYPlane "
     u"SOUNDDISTANCE_InfiniteXZPlane SOUNDDISTANCE_InfiniteYZPlane "
     u"SOUNDDISTANCE_MAX"},
    {u"ESoundDistanceModel", 0, u"ATTENUATION_Linear ATTENUATION_Logarithmic ATTENUATION_Inverse "
     u"ATTENUATION_LogReverse ATTENUATION_NaturalSound ATTENUATION_MAX"},
    {u"ESoundGroup", 0, u"SOUNDGROUP_Default SOUNDGROUP_Effects SOUNDGROUP_UI SOUNDGROUP_Music "
     u"SOUNDGROUP_Voice SOUNDGROUP_GameSoundGroup{1..20} SOUNDGROUP_MAX"},
    {u"ESoundSpatializationAlgorithm", 0, u"SPATIALIZATION_Default SPATIALIZATION_HRTF SPATIALIZATION_MAX"},
    {u"ESpeedTreeGeometryType", 0, u"STG_Branch STG_Frond STG_Leaf STG_FacingLeaf STG_Billboard STG_MAX"},
    {u"ESpeedTreeLODType", 0, u"STLOD_Pop STLOD_Smooth STLOD_MAX"},
    {u"ESpeedTreeWindType", 0, u"STW_None STW_Fastest STW_Fast STW_Better STW_Best STW_Palm STW_BestPlus "
     u"STW_MAX"},
    {u"ESplineMeshAxis", 1, u"X Y Z ESplineMeshAxis_MAX"},
    {u"ESplinePointType", 1, u"Linear Curve Constant CurveClamped ESplinePointType_MAX"},
    {u"EStandbyType", 0, u"STDBY_Rx STDBY_Tx STDBY_BadPing STDBY_MAX"},
    {u"EStreamingVolumeUsage", 0, u"SVB_Loading SVB_LoadingAndVisibility SVB_VisibilityBlockingOnLoad "
     u"SVB_BlockingOnLoad SVB_LoadingNotVisible SVB_MAX"},
    {u"ESuggestProjVelocityTraceOption", 1, u"DoNotTrace TraceFullPath OnlyTraceWhileAsceding "
     u"ESuggestProjVelocityTraceOption_MAX"},
    {u"ETextureColorChannel", 0, u"TCC_Red TCC_Green TCC_Blue TCC_Alpha TCC_MAX"},
    {u"ETextureMipCount", 0, u"TMC_ResidentMips TMC_AllMips TMC_AllMipsBiased TMC_MAX"},
    {u"ETextureMipValueMode", 0, u"TMVM_None TMVM_MipLevel TMVM_MipBias TMVM_MAX"},
    {u"ETexturePowerOfTwoSetting", 1, u"None PadToPowerOfTwo PadToSquarePowerOfTwo "
     u"ETexturePowerOfTwoSetting_MAX"},
    {u"ETextureSamplerFilter", 2, u"Point Bilinear Trilinear AnisotropicPoint AnisotropicLinear "
     u"ETextureSamplerFilter_MAX"},
    {u"ETextureSourceArtType", 0, u"TSAT_Uncompressed TSAT_PNGCompressed TSAT_DDSFile TSAT_MAX"},
    {u"ETextureSourceFormat", 0, u"TSF_Invalid TSF_G8 TSF_BGRA8 TSF_BGRE8 TSF_RGBA16 TSF_RGBA16F TSF_RGBA8 "
     u"TSF_RGBE8 TSF_MAX"},
    {u"ETickingGroup", 0, u"TG_PrePhysics TG_StartPhysics TG_DuringPhysics TG_EndPhysics TG_PreCloth "
     u"TG_StartCloth TG_EndCloth TG_PostPhysics TG_PostUpdateWork TG_NewlySpawned "
     u"TG_MAX"},
    {u"ETimelineDirection", 1, u"Forward Backward ETimelineDirection_MAX"},
    {u"ETimelineLengthMode", 0, u"TL_TimelineLength TL_LastKeyFrame TL_MAX"},
    {u"ETimelineSigType", 0, u"ETS_EventSignature ETS_FloatSignature ETS_VectorSignature "
     u"ETS_LinearColorSignature ETS_InvalidSignature ETS_MAX"},
    {u"ETraceTypeQuery", 0, u"TraceTypeQuery{1..32} TraceTypeQuery_MAX ETraceTypeQuery_MAX"},
    {u"ETrackActiveCondition", 0, u"ETAC_Always ETAC_GoreEnabled ETAC_GoreDisabled ETAC_MAX"},
    {u"ETrackToggleAction", 0, u"ETTA_Off ETTA_On ETTA_Toggle ETTA_Trigger ETTA_MAX"},
    {u"ETrail2SourceMethod", 0, u"PET2SRCM_Default PET2SRCM_Particle PET2SRCM_Actor PET2SRCM_MAX"},
    {u"ETrailWidthMode", 0, u"ETrailWidthMode_FromCentre ETrailWidthMode_FromFirst "
     u"ETrailWidthMode_FromSecond ETrailWidthMode_MAX"},
    {u"ETrailsRenderAxisOption", 0, u"Trails_CameraUp Trails_SourceUp Trails_WorldUp Trails_MAX"},
    {u"ETransitionBlendMode", 1, u"TBM_Linear TBM_Cubic TBM_MAX"},
    {u"ETransitionLogicType", 1, u"TLT_StandardBlend TLT_Custom TLT_MAX"},
    {u"ETransitionType", 0, u"TT_None TT_Paused TT_Loading TT_Saving TT_Connecting TT_Precaching "
     u"TT_WaitingToConnect TT_MAX"},
    {u"ETranslucencyLightingMode", 0, u"TLM_VolumetricNonDirectional TLM_VolumetricDirectional TLM_Surface "
     u"TLM_SurfacePerPixelLighting TLM_MAX"},
    {u"ETranslucentSortPolicy", 1, u"SortByDistance SortByProjectedZ SortAlongAxis "
     u"ETranslucentSortPolicy_MAX"},
    {u"ETravelFailure", 1, FW_TRAVEL_FAILURES(FW_ENGINE_ENUM_VALUE)},
    {u"ETravelType", 0, u"TRAVEL_Absolute TRAVEL_Partial TRAVEL_Relative TRAVEL_MAX"},
    {u"ETriangleSortAxis", 0, u"TSA_X_Axis TSA_Y_Axis TSA_Z_Axis TSA_MAX"},
    {u"ETriangleSortOption", 0, u"TRISORT_None TRISORT_CenterRadialDistance TRISORT_Random "
     u"TRISORT_MergeContiguous TRISORT_Custom TRISORT_CustomLeftRight "
     u"TRISORT_MAX"},
    {u"ETwitterIntegrationDelegate", 0, u"TID_AuthorizeComplete TID_TweetUIComplete TID_RequestComplete "
     u"TID_MAX"},
    {u"ETwitterRequestMethod", 0, u"TRM_Get TRM_Post TRM_Delete TRM_MAX"},
    {u"ETypeAdvanceAnim", 0, u"ETAA_Default ETAA_Finished ETAA_Looped ETAA_MAX"},
    {u"EUIScalingRule", 2, u"ShortestSide LongestSide Horizontal Vertical Custom EUIScalingRule_MAX"},
    {u"EUserDefinedStructureStatus", 0, u"UDSS_UpToDate UDSS_Dirty UDSS_Error UDSS_Duplicate UDSS_MAX"},
    {u"EVectorFieldConstructionOp", 0, u"VFCO_Extrude VFCO_Revolve VFCO_MAX"},
    {u"EVehicleDifferential4W", 1, u"LimitedSlip_4W LimitedSlip_FrontDrive LimitedSlip_RearDrive Open_4W "
     u"Open_FrontDrive Open_RearDrive EVehicleDifferential4W_MAX"},
    {u"EVerticalTextAligment", 0, u"EVRTA_TextTop EVRTA_TextCenter EVRTA_TextBottom EVRTA_QuadTop EVRTA_MAX"},
    {u"EViewModeIndex", 0, u"VMI_BrushWireframe VMI_Wireframe VMI_Unlit VMI_Lit VMI_Lit_DetailLighting "
     u"VMI_LightingOnly VMI_LightComplexity VMI_ShaderComplexity=8 "
     u"VMI_LightmapDensity VMI_LitLightmapDensity VMI_ReflectionOverride "
     u"VMI_VisualizeBuffer VMI_StationaryLightOverlap=14 VMI_CollisionPawn "
     u"VMI_CollisionVisibility VMI_Max VMI_Unknown=255 EViewModeIndex_MAX"},
    {u"EViewTargetBlendFunction", 0, u"VTBlend_Linear VTBlend_Cubic VTBlend_EaseIn VTBlend_EaseOut "
     u"VTBlend_EaseInOut VTBlend_MAX"},
    {u"EVisibilityAggressiveness", 0, u"VIS_LeastAggressive VIS_ModeratelyAggressive VIS_MostAggressive "
     u"VIS_Max"},
    {u"EVisibilityTrackAction", 0, u"EVTA_Hide EVTA_Show EVTA_Toggle EVTA_MAX"},
    {u"EVisibilityTrackCondition", 0, u"EVTC_Always EVTC_GoreEnabled EVTC_GoreDisabled EVTC_MAX"},
    {u"EWalkableSlopeBehavior", 0, u"WalkableSlope_Default WalkableSlope_Increase WalkableSlope_Decrease "
     u"WalkableSlope_Unwalkable WalkableSlope_Max"},
    {u"EWorldPositionIncludedOffsets", 0, u"WPT_Default WPT_ExcludeAllShaderOffsets WPT_CameraRelative "
     u"WPT_CameraRelativeNoOffsets WPT_MAX"},
    {u"ModulationParamMode", 0, u"MPM_Normal MPM_Abs MPM_Direct MPM_MAX"},
    {u"ParticleReplayState", 0, u"PRS_Disabled PRS_Capturing PRS_Replaying PRS_MAX"},
    {u"ParticleSystemLODMethod", 0, u"PARTICLESYSTEMLODMETHOD_Automatic PARTICLESYSTEMLODMETHOD_DirectSet "
     u"PARTICLESYSTEMLODMETHOD_ActivateAutomatic PARTICLESYSTEMLODMETHOD_MAX"},
    {u"ReverbPreset", 0, u"REVERB_Default REVERB_Bathroom REVERB_StoneRoom REVERB_Auditorium "
     u"REVERB_ConcertHall REVERB_Cave REVERB_Hallway REVERB_StoneCorridor REVERB_Alley "
     u"REVERB_Forest REVERB_City REVERB_Mountains REVERB_Quarry REVERB_Plain "
     u"REVERB_ParkingLot REVERB_SewerPipe REVERB_Underwater REVERB_SmallRoom "
     u"REVERB_MediumRoom REVERB_LargeRoom REVERB_MediumHall REVERB_LargeHall "
     u"REVERB_Plate REVERB_MAX"},
    {u"SkeletalMeshOptimizationImportance", 0, u"SMOI_Off SMOI_Lowest SMOI_Low SMOI_Normal SMOI_High "
     u"SMOI_Highest SMOI_MAX"},
    {u"SkeletalMeshOptimizationType", 0, u"SMOT_NumOfTriangles SMOT_MaxDeviation SMOT_MAX"},
    {u"TextureAddress", 0, u"TA_Wrap TA_Clamp TA_Mirror TA_MAX"},
    {u"TextureCompressionSettings", 0, u"TC_Default TC_Normalmap TC_Masks TC_Grayscale TC_Displacementmap "
     u"TC_VectorDisplacementmap TC_HDR TC_EditorIcon TC_Alpha "
     u"TC_DistanceFieldFont TC_HDR_Compressed TC_BC7 TC_MAX"},
    {u"TextureFilter", 0, u"TF_Nearest TF_Bilinear TF_Trilinear TF_Default TF_MAX"},
    {u"TextureGroup", 0, u"TEXTUREGROUP_World TEXTUREGROUP_WorldNormalMap TEXTUREGROUP_WorldSpecular "
     u"TEXTUREGROUP_Character TEXTUREGROUP_CharacterNormalMap "
     u"TEXTUREGROUP_CharacterSpecular TEXTUREGROUP_Weapon TEXTUREGROUP_WeaponNormalMap "
     u"TEXTUREGROUP_WeaponSpecular TEXTUREGROUP_Vehicle TEXTUREGROUP_VehicleNormalMap "
     u"TEXTUREGROUP_VehicleSpecular TEXTUREGROUP_Cinematic TEXTUREGROUP_Effects "
     u"TEXTUREGROUP_EffectsNotFiltered TEXTUREGROUP_Skybox TEXTUREGROUP_UI "
     u"TEXTUREGROUP_Lightmap TEXTUREGROUP_RenderTarget TEXTUREGROUP_MobileFlattened "
     u"TEXTUREGROUP_ProcBuilding_Face TEXTUREGROUP_ProcBuilding_LightMap "
     u"TEXTUREGROUP_Shadowmap TEXTUREGROUP_ColorLookupTable "
     u"TEXTUREGROUP_Terrain_Heightmap TEXTUREGROUP_Terrain_Weightmap TEXTUREGROUP_Bokeh "
     u"TEXTUREGROUP_IESLightProfile TEXTUREGROUP_Pixels2D TEXTUREGROUP_MAX"},
    {u"TextureMipGenSettings", 0, u"TMGS_FromTextureGroup TMGS_SimpleAverage TMGS_Sharpen{0..10} "
     u"TMGS_NoMipmaps TMGS_LeaveExistingMips TMGS_Blur{1..5} TMGS_MAX"},
};
