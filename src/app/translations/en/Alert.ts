<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<context>
    <name>QObject</name>
    <message>
        <source>0x00000010</source>
        <translation>The internal backup battery has been completely exhausted or is not installed./Contact your dealer to have the battery replaced.</translation>
    </message>
    <message>
        <source>0x00000014</source>
        <translation>The current preset saved in internal memory has been lost./Store the preset again.</translation>
    </message>
    <message>
        <source>0x00000015</source>
        <translation>The settings saved in internal memory have been lost./Synchronise the device with the project again.</translation>
    </message>
</context>
</TS>
