// Conformance of orbitune-cloud with the hosted services it stands in for, checked by their own JavaScript
// SDK (a client we did not write, pinned in tools/conformance): a fresh server, the SDK's emulator
// settings, then the account calls the game makes and the artist pictures' storage calls. Any difference
// from what the SDK expects of the hosted services fails the run.
//
// node sdk_conformance.cjs --cloud PATH/TO/orbitune-cloud --sdk PATH/TO/tools/conformance
'use strict';

const { spawn } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const readline = require('node:readline');
const { createRequire } = require('node:module');

function option(name) {
    const at = process.argv.indexOf(name);
    if (at < 0 || at + 1 >= process.argv.length)
        throw new Error(`missing ${name}`);
    return process.argv[at + 1];
}

const sdkDir = path.resolve(option('--sdk'));
if (!fs.existsSync(path.join(sdkDir, 'node_modules', 'firebase', 'package.json'))) {
    console.error(`The SDK is not installed in ${sdkDir}: run ./dev setup.`);
    process.exit(1);
}
const sdk = createRequire(path.join(sdkDir, 'package.json'));
const { initializeApp, deleteApp } = sdk('firebase/app');
const authSdk = sdk('firebase/auth');
const storageSdk = sdk('firebase/storage');

const BANK = [
    { mbid: 'ab-12', name: 'The Test Band' },
    { mbid: 'cd-34', name: 'Second Singer' },
    { mbid: 'ef-56', name: 'Third Trio' },
];
const EMAIL = 'sdk.player@example.com';
const PASSWORD = 'correct horse 1';

// A fresh server on a free loopback port with its own data folder; resolves to its base address.
function startServer(binary, dataDir, bankFile) {
    const child = spawn(binary, ['--listen', '127.0.0.1:0', '--data', dataDir, '--artists', bankFile],
                        { stdio: ['ignore', 'pipe', 'inherit'] });
    const started = new Promise((resolve, reject) => {
        const timer = setTimeout(() => reject(new Error('the server did not start within 30 s')), 30000);
        child.once('exit', code => reject(new Error(`the server stopped at start (${code})`)));
        readline.createInterface({ input: child.stdout }).once('line', line => {
            clearTimeout(timer);
            const m = /^listening on (http:\/\/[^\s]+)$/.exec(line);
            m ? resolve(m[1]) : reject(new Error(`unexpected first line: ${line}`));
        });
    });
    return { child, started };
}

const failures = [];
function expect(what, ok, detail = '') {
    if (!ok)
        failures.push(`${what}${detail ? `: ${detail}` : ''}`);
}
function expectEqual(what, actual, expected) {
    const a = JSON.stringify(actual), e = JSON.stringify(expected);
    expect(what, a === e, `got ${a}, expected ${e}`);
}
// One named step; a throw fails the step (and is reported), not the run.
async function step(name, fn) {
    const before = failures.length;
    try {
        await fn();
    } catch (e) {
        failures.push(`${name}: ${e && e.code ? `${e.code} ` : ''}${e && e.message ? e.message : e}`);
    }
    console.log(`${failures.length === before ? 'ok  ' : 'FAIL'} ${name}`);
}
async function expectAuthError(what, promise, code) {
    try {
        await promise;
        failures.push(`${what}: succeeded, expected ${code}`);
    } catch (e) {
        expectEqual(what, e.code, code);
    }
}
function jwtPayload(token) {
    return JSON.parse(Buffer.from(token.split('.')[1], 'base64url').toString('utf8'));
}

async function conformance(base, dataDir) {
    const { port } = new URL(base);
    const app = initializeApp({
        apiKey: 'conformance-test-key',
        authDomain: 'orbitune.local',
        projectId: 'orbitune',
        storageBucket: 'orbitune',
    });
    const auth = authSdk.getAuth(app);
    authSdk.connectAuthEmulator(auth, base, { disableWarnings: true });
    const storage = storageSdk.getStorage(app);
    storageSdk.connectStorageEmulator(storage, '127.0.0.1', Number(port));
    let uid = '';

    await step('sign-up', async () => {
        const cred = await authSdk.createUserWithEmailAndPassword(auth, EMAIL, PASSWORD);
        uid = cred.user.uid;
        expect('sign-up gives a user id', typeof uid === 'string' && uid.length > 0);
        expectEqual('sign-up address', cred.user.email, EMAIL);
        expectEqual('sign-up provider', cred.providerId, null);
        expectEqual('sign-up provider data', cred.user.providerData.map(p => p.providerId), ['password']);
        expect('signed in after sign-up', auth.currentUser && auth.currentUser.uid === uid);
        await expectAuthError('second sign-up with the address',
                              authSdk.createUserWithEmailAndPassword(auth, EMAIL, PASSWORD), 'auth/email-already-in-use');
        await expectAuthError('sign-up with a weak password',
                              authSdk.createUserWithEmailAndPassword(auth, 'weak@example.com', 'abc'), 'auth/weak-password');
    });

    await step('profile update', async () => {
        const user = auth.currentUser;
        await authSdk.updateProfile(user, { displayName: 'Sdk Player', photoURL: 'Graphics/Avatar/male/1' });
        expectEqual('display name after the update', user.displayName, 'Sdk Player');
        await authSdk.reload(user);
        expectEqual('display name read back', user.displayName, 'Sdk Player');
        expectEqual('picture read back', user.photoURL, 'Graphics/Avatar/male/1');
    });

    await step('token refresh', async () => {
        const user = auth.currentUser;
        const before = user.stsTokenManager.expirationTime;
        await new Promise(r => setTimeout(r, 1100));   // a token of a later second
        const result = await user.getIdTokenResult(true);
        expectEqual('refreshed token subject', result.claims.sub, uid);
        expectEqual('refreshed token provider', result.signInProvider, 'password');
        expect('the refresh renewed the token', user.stsTokenManager.expirationTime > before);
        // The refreshed token opens the player's own database node.
        const r = await fetch(`${base}/users/${uid}/stat.json?auth=${encodeURIComponent(result.token)}`, {
            method: 'PUT', body: JSON.stringify({ Level: 1, LevelKP: 0, TotalKP: 0 }) });
        expectEqual('write with the refreshed token', r.status, 200);
    });

    await step('sign-in', async () => {
        await authSdk.signOut(auth);
        expectEqual('signed out', auth.currentUser, null);
        const cred = await authSdk.signInWithEmailAndPassword(auth, EMAIL, PASSWORD);
        expectEqual('signed-in user', cred.user.uid, uid);
        expectEqual('signed-in name', cred.user.displayName, 'Sdk Player');
        expectEqual('token subject', jwtPayload(await cred.user.getIdToken()).sub, uid);
    });

    await step('wrong password', async () => {
        await expectAuthError('sign-in with a wrong password',
                              authSdk.signInWithEmailAndPassword(auth, EMAIL, 'not the password'), 'auth/wrong-password');
        await expectAuthError('sign-in to an unknown address',
                              authSdk.signInWithEmailAndPassword(auth, 'nobody@example.com', PASSWORD), 'auth/user-not-found');
        expect('still signed in', auth.currentUser && auth.currentUser.uid === uid);
    });

    await step('password reset mail', async () => {
        await authSdk.sendPasswordResetEmail(auth, EMAIL);
        const outbox = fs.readFileSync(path.join(dataDir, 'outbox.txt'), 'utf8');
        expect('the reset mail is in the outbox', outbox.includes(EMAIL));
        await expectAuthError('reset mail to a malformed address',
                              authSdk.sendPasswordResetEmail(auth, 'not an address'), 'auth/invalid-email');
    });

    const picture = storageSdk.ref(storage, 'artists_images/ab-12.png');
    let metadata = null, bytes = null;

    await step('storage metadata', async () => {
        metadata = await storageSdk.getMetadata(picture);
        expectEqual('metadata bucket', metadata.bucket, 'orbitune');
        expectEqual('metadata full path', metadata.fullPath, 'artists_images/ab-12.png');
        expectEqual('metadata name', metadata.name, 'ab-12.png');
        expectEqual('metadata content type', metadata.contentType, 'image/png');
        expect('metadata size', Number.isInteger(metadata.size) && metadata.size > 0, String(metadata.size));
        expect('metadata times', !Number.isNaN(Date.parse(metadata.timeCreated)) && metadata.updated === metadata.timeCreated);
    });

    await step('storage bytes', async () => {
        bytes = Buffer.from(await storageSdk.getBytes(picture));
        expectEqual('picture signature', bytes.subarray(0, 8).toString('hex'), '89504e470d0a1a0a');
        expectEqual('picture size as the metadata says', bytes.length, metadata && metadata.size);
        await storageSdk.getBytes(storageSdk.ref(storage, 'artists_images/bad id.png')).then(
            () => failures.push('a picture with a bad id was served'),
            e => expect('bad id refused', typeof e.code === 'string' && e.code.startsWith('storage/'), String(e.code)));
    });

    await step('storage download address', async () => {
        const url = await storageSdk.getDownloadURL(picture);
        const expectedStart = `${base}/v0/b/orbitune/o/artists_images%2Fab-12.png?alt=media&token=`;
        expect('download address form', url.startsWith(expectedStart), url);
        const r = await fetch(url);
        expectEqual('download status', r.status, 200);
        expect('download is the picture', bytes && Buffer.from(await r.arrayBuffer()).equals(bytes));
        const forged = await fetch(url.replace(/token=[^&]+/, 'token=00000000-0000-0000-0000-000000000000'));
        expectEqual('a wrong token is refused', forged.status, 403);
    });

    await step('storage listing', async () => {
        const folder = await storageSdk.listAll(storageSdk.ref(storage, 'artists_images'));
        expectEqual('pictures listed', folder.items.map(i => i.fullPath),
                    BANK.map(a => `artists_images/${a.mbid}.png`));
        expectEqual('no folders below', folder.prefixes.length, 0);
        const root = await storageSdk.listAll(storageSdk.ref(storage));
        expectEqual('root folders', root.prefixes.map(p => p.fullPath), ['artists_images']);
        expectEqual('root files', root.items.length, 0);
        const first = await storageSdk.list(storageSdk.ref(storage, 'artists_images'), { maxResults: 2 });
        expectEqual('first page', first.items.map(i => i.name), ['ab-12.png', 'cd-34.png']);
        expect('first page goes on', typeof first.nextPageToken === 'string');
        const second = await storageSdk.list(storageSdk.ref(storage, 'artists_images'),
                                             { maxResults: 2, pageToken: first.nextPageToken });
        expectEqual('second page', second.items.map(i => i.name), ['ef-56.png']);
        expectEqual('second page is the last', second.nextPageToken, undefined);
    });

    await deleteApp(app);
}

async function main() {
    const binary = option('--cloud');
    const temp = fs.mkdtempSync(path.join(os.tmpdir(), 'orbitune-sdk-'));
    const dataDir = path.join(temp, 'data');
    const bankFile = path.join(temp, 'bank.json');
    fs.writeFileSync(bankFile, JSON.stringify({ artists: BANK }));
    const { child, started } = startServer(binary, dataDir, bankFile);
    const stopped = new Promise(resolve => child.once('exit', resolve));
    try {
        await conformance(await started, dataDir);
    } finally {
        child.kill('SIGTERM');
        await stopped;
        fs.rmSync(temp, { recursive: true, force: true });
    }
    if (failures.length) {
        console.error(`\n${failures.length} difference(s) from the hosted services:\n  ${failures.join('\n  ')}`);
        process.exit(1);
    }
    console.log('\nthe SDK works against orbitune-cloud');
    process.exit(0);   // the SDK may keep timers (token refresh) alive
}

main().catch(e => {
    console.error(e && e.stack ? e.stack : e);
    process.exit(1);
});
