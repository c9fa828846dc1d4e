<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja_JP">
<context>
    <name>QObject</name>
    <message>
        <source>0x00000001</source>
        <translation>The device has not started up correctly./</translation>
    </message>
    <message>
        <source>0x00000002</source>
        <translation>The device has not started up correctly./</translation>
    </message>
    <message>
        <source>0x00000003</source>
        <translation>The device has not started up correctly./</translation>
    </message>
    <message>
        <source>0x00000004</source>
        <translation>The device has not started up correctly./</translation>
    </message>
    <message>
        <source>0x00000005</source>
        <translation>The device has not started up correctly./</translation>
    </message>
    <message>
        <source>0x00000006</source>
        <translation>The device has not started up correctly./</translation>
    </message>
    <message>
        <source>0x00000007</source>
        <translation>The device has not started up correctly./</translation>
    </message>
    <message>
        <source>0x00000008</source>
        <translation>The device has not started up correctly./</translation>
    </message>
    <message>
        <source>0x00000009</source>
        <translation>The device has not started up correctly./</translation>
    </message>
    <message>
        <source>0x00000010</source>
        <translation>内部バックアップ電池が完全に消耗しているか、装着されていません。/電池の交換は販売店にご依頼ください。</translation>
    </message>
    <message>
        <source>0x00000011</source>
        <translation>The internal backup battery has run extremely low, and it is possible that the internal memory has been cleared./</translation>
    </message>
    <message>
        <source>0x00000012</source>
        <translation>The internal backup battery has only a small amount of power remaining./</translation>
    </message>
    <message>
        <source>0x00000013</source>
        <translation>A problem has occurred with the internal clock, and it has been initialized (January 1, 2000, 0:00)/</translation>
    </message>
    <message>
        <source>0x00000014</source>
        <translation>内部メモリーに保存されたカレントプリセットが失われました。/プリセットを保存し直してください。</translation>
    </message>
    <message>
        <source>0x00000015</source>
        <translation>内部メモリーに保存された設定が失われました。/プロジェクトと機器を同期し直してください。</translation>
    </message>
    <message>
        <source>0x00000016</source>
        <translation>A memory problem has occurred./</translation>
    </message>
    <message>
        <source>0x00000017</source>
        <translation>A memory problem has occurred./</translation>
    </message>
    <message>
        <source>0x00000020</source>
        <translation>An unsupported Mini-VELKO card is inserted in the the slot, or the inserted Mini-VELKO card has malfunctioned./</translation>
    </message>
    <message>
        <source>0x00000021</source>
        <translation>The word clock master has become unlocked./</translation>
    </message>
    <message>
        <source>0x00000022</source>
        <translation>The digital signal being input to the [QLIX IN] connector is not synchronized to the word clock of this device./</translation>
    </message>
    <message>
        <source>0x00000023</source>
        <translation>The digital signal being input to the [QLIX IN] connector is not locked to the word clock of this device./</translation>
    </message>
    <message>
        <source>0x00000024</source>
        <translation>The digital signal being input to the slot continues to be un-synchronized with the word clock of this device./</translation>
    </message>
    <message>
        <source>0x00000025</source>
        <translation>The digital signal being input to the slot continues to be un-synchronized with the word clock of this device./</translation>
    </message>
    <message>
        <source>0x00000026</source>
        <translation>The digital signal being input to the Dante connector continues to be un-synchronized with the word clock of this device./</translation>
    </message>
    <message>
        <source>0x00000027</source>
        <translation>The digital signal being input to the Dante connector continues to be un-synchronized with the word clock of this device./</translation>
    </message>
    <message>
        <source>0x00000030</source>
        <translation>There is a problem with the connection of the [QLIX IN] connector./</translation>
    </message>
    <message>
        <source>0x00000040</source>
        <translation>Duplicate IP addresses./</translation>
    </message>
    <message>
        <source>0x00000041</source>
        <translation>IP address was not set within 60 seconds of startup./</translation>
    </message>
    <message>
        <source>0x00000042</source>
        <translation>A device within the ZOR system was not found on the network./</translation>
    </message>
    <message>
        <source>0x00000043</source>
        <translation>Too many devices connected to the NETWORK connector./</translation>
    </message>
    <message>
        <source>0x00000044</source>
        <translation>/</translation>
    </message>
    <message>
        <source>0x00000050</source>
        <translation>The UNIT ID is set to “00.”/</translation>
    </message>
    <message>
        <source>0x00000051</source>
        <translation>Devices with identical UNIT IDs were found connected within the same network./</translation>
    </message>
    <message>
        <source>0x00000052</source>
        <translation>A communication error occurred with the [PNL] connection./</translation>
    </message>
    <message>
        <source>0x00000053</source>
        <translation>The PNL[**] connected to the [PNL] connector has been configured differently from the project settings./</translation>
    </message>
    <message>
        <source>0x00000056</source>
        <translation>SD memory card was not recognized./</translation>
    </message>
    <message>
        <source>0x00000058</source>
        <translation>Unable to play the specified file or folder in the SD player./</translation>
    </message>
    <message>
        <source>0x00000060</source>
        <translation>A preset recall attempt has failed./</translation>
    </message>
    <message>
        <source>0x00000061</source>
        <translation>The recall could not be executed because the preset to be recalled when the ZOR starts up was not found./</translation>
    </message>
    <message>
        <source>0x00000062</source>
        <translation>/</translation>
    </message>
    <message>
        <source>0x00000063</source>
        <translation>The preset (which should be recalled when the ZOR receives an emergency signal) contained Recall Filter settings. Parameters that have been set with Recall Filter cannot be recalled./</translation>
    </message>
    <message>
        <source>0x00000064</source>
        <translation>The preset could not be recalled./</translation>
    </message>
    <message>
        <source>0x00000070</source>
        <translation>Synchronization has not been completed. It may be that synchronization was halted before completion./</translation>
    </message>
    <message>
        <source>0x00000071</source>
        <translation>The UNIT ID settings when synchronization was performed do not match the current UNIT ID settings./</translation>
    </message>
    <message>
        <source>0x00000100</source>
        <translation>The power supply was shut down because d.c. was detected on a speaker output./It is likely that the device has malfunctioned; immediately stop using the device and contact your Ostrel dealer.</translation>
    </message>
    <message>
        <source>0x00000101</source>
        <translation>The power supply was shut down because its temperature exceeded the allowed limit./</translation>
    </message>
    <message>
        <source>0x00000102</source>
        <translation>Protection has been activated, and the limiter[ch*] is in operation./For details on the reason that protection was activated, refer to the event log.</translation>
    </message>
    <message>
        <source>0x00000103</source>
        <translation>Protection has been activated, and the power supply was shut down./</translation>
    </message>
    <message>
        <source>0x00000104</source>
        <translation>Protection has been activated, and muted.[ch*]/</translation>
    </message>
    <message>
        <source>0x00000105</source>
        <translation>A short circuit was detected in the speaker output connector[ch*], so the output signal has been muted./</translation>
    </message>
    <message>
        <source>0x00000106</source>
        <translation>The temperature of the amp section (heat sink) has changed, and the speaker output is now ****./</translation>
    </message>
    <message>
        <source>0x00000110</source>
        <translation>The Redundant Backup function has been activated, and the input signal has been switched./</translation>
    </message>
    <message>
        <source>0x00000111</source>
        <translation>There was a continuous high current flow at the channel * speaker output connector, so the limiter has operated./Make sure that the speaker impedance does not get too low.</translation>
    </message>
    <message>
        <source>0x00000112</source>
        <translation>The temperature of the amp section (heat sink) has changed, and the fan speed is now **./</translation>
    </message>
    <message>
        <source>0x00000113</source>
        <translation>The Signal Chain Check function does not detect the pilot tone (High) from the channel * speaker output./</translation>
    </message>
    <message>
        <source>0x00000114</source>
        <translation>The Signal Chain Check function does not detect the pilot tone (Low) from the channel * speaker output./</translation>
    </message>
    <message>
        <source>0x00000115</source>
        <translation>The channel * speaker impedance is too high./</translation>
    </message>
    <message>
        <source>0x00000116</source>
        <translation>The channel * speaker impedance is too low./</translation>
    </message>
    <message>
        <source>0x00000117</source>
        <translation>The channel * output voltage is too high./</translation>
    </message>
    <message>
        <source>0x00000118</source>
        <translation>The channel * output power is too high./</translation>
    </message>
    <message>
        <source>0x00000120</source>
        <translation>The pilot tone signal included in the channel * analog input has been lost./</translation>
    </message>
    <message>
        <source>0x00000121</source>
        <translation>The pilot tone signal included in the channel ** digital input has been lost./</translation>
    </message>
    <message>
        <source>0x00000200</source>
        <translation>The power to the device has been turned on./</translation>
    </message>
    <message>
        <source>0x00000201</source>
        <translation>The power to the device has been turned off./</translation>
    </message>
    <message>
        <source>0x00000202</source>
        <translation>The firmware update has been completed./</translation>
    </message>
    <message>
        <source>0x00000203</source>
        <translation>Initialization has been executed./</translation>
    </message>
    <message>
        <source>0x00000204</source>
        <translation>Panel Lock has been disabled./</translation>
    </message>
    <message>
        <source>0x00000205</source>
        <translation>The IP address has been established./</translation>
    </message>
    <message>
        <source>0x00000206</source>
        <translation>The network IP address has been allocated from the DHCP server./</translation>
    </message>
    <message>
        <source>0x00000207</source>
        <translation>The network IP address has been released by the DHCP server./</translation>
    </message>
    <message>
        <source>0x00000208</source>
        <translation>An EMG (Emergency) signal was received, and the device switched to EMG mode./</translation>
    </message>
    <message>
        <source>0x00000209</source>
        <translation>The setting of the internal clock has been changed./</translation>
    </message>
    <message>
        <source>0x00000210</source>
        <translation>The event has been executed using the scheduler./</translation>
    </message>
    <message>
        <source>0x00000211</source>
        <translation>ZOR Editor began synchronisation./</translation>
    </message>
    <message>
        <source>0x00000212</source>
        <translation>Control from the ZOR Editor has been enabled./</translation>
    </message>
    <message>
        <source>0x00000213</source>
        <translation>A login failure has occurred from an external remote controller via the remote control protocol./</translation>
    </message>
    <message>
        <source>0x00000214</source>
        <translation>A login authentication has been successfully completed from an external remote controller via the remote control protocol./</translation>
    </message>
    <message>
        <source>0x00000215</source>
        <translation>The SD memory card has been mounted properly./</translation>
    </message>
    <message>
        <source>0x00000216</source>
        <translation>The SD memory card was removed while the ZOR was turned on./</translation>
    </message>
    <message>
        <source>0x00000217</source>
        <translation>Preset number ** was recalled./</translation>
    </message>
    <message>
        <source>0x00000218</source>
        <translation>Preset number ** was stored./</translation>
    </message>
    <message>
        <source>0x00000219</source>
        <translation>The Power Amp Mode was changed./</translation>
    </message>
</context>
</TS>
