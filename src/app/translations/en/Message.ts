<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<context>
    <name>QObject</name>
    <message>
        <source>Sync:ConnectError</source>
        <translation>Could not connect to the device.</translation>
    </message>
    <message>
        <source>Sync:OtherPCOnlineError</source>
        <translation>The device is online with another computer.</translation>
    </message>
    <message>
        <source>Sync:CompoundError</source>
        <translation>Synchronizing to or from a device has failed.</translation>
    </message>
    <message>
        <source>Scene:StoreError</source>
        <translation>Failed to store the Preset due to a communication error. Confirm that the device is connected properly and store again.</translation>
    </message>
    <message>
        <source>Scene:RecallError</source>
        <translation>Failed to recall the Preset due to a communication error. Confirm that the device is connected properly and recall again.</translation>
    </message>
    <message>
        <source>Scene:EditError</source>
        <translation>Failed to update the Preset information due to a communication error. Confirm that the device is connected properly and update again.</translation>
    </message>
    <message>
        <source>Scene:PanelPartialError</source>
        <translation>The partial recall of the scene could not be set.</translation>
    </message>
    <message>
        <source>Scene:PartialError</source>
        <translation>Failed to update the Recall Filter information due to a communication error. Confirm that the device is connected properly and update again.</translation>
    </message>
    <message>
        <source>Preset:GetPresetError</source>
        <translation>Failed to get Preset information.</translation>
    </message>
    <message>
        <source>Preset:SetPresetError</source>
        <translation>Failed to set Preset information.</translation>
    </message>
    <message>
        <source>Preset:StorePresetError</source>
        <translation>Failed to store the Preset.</translation>
    </message>
    <message>
        <source>Preset:RecallPresetError</source>
        <translation>Failed to recall the Preset.</translation>
    </message>
    <message>
        <source>Preset:SetPowerOnError</source>
        <translation>Failed to set Power on Default.</translation>
    </message>
    <message>
        <source>Preset:SetEmergencyRecallError</source>
        <translation>Failed to set Emergency Recall.</translation>
    </message>
    <message>
        <source>Preset:GetFilterError</source>
        <translation>Failed to get Recall Filter information.</translation>
    </message>
    <message>
        <source>Preset:SetFilterError</source>
        <translation>Failed to set Recall Filter information.</translation>
    </message>
</context>
</TS>
