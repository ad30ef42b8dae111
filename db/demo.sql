-- Demo data: one legal unit of a small training centre with its residence hall.
-- Log in with the password "demo" (user "Администратор", every right).
-- Dates follow the current date, so the lists always show current guests and
-- someone who checks out today.

do $$
declare
    unit integer;
    admin integer;
    centre integer;
    moscow integer;
    north_west integer;
    region_moscow integer;
    region_oblast integer;
    region_tver integer;
    region_spb integer;
    engineer integer;
    master integer;
    specialist integer;
    accountant integer;
    grid integer;
    grid_tver integer;
    water integer;
    water_lab integer;
    builder integer;
    cash integer;
    card integer;
    transfer integer;
    refund integer;
    laundry_line integer;
    laundry_return integer;
    contract integer;
    standard_formula integer;
    late_formula integer;
    twin_bed integer;
    single_room integer;
    twin_room integer;
    iron_rental integer;
    laundry integer;
    parking integer;
    evening_tour integer;
    lavra_tour integer;
    iron integer;
    kettle integer;
    safety integer;
    electrical integer;
    fire integer;
    safety_now integer;
    safety_past integer;
    electrical_next integer;
    smirnov integer;
    kuznetsova integer;
    popov integer;
    vasilyeva integer;
    sokolov integer;
    mikhailova integer;
    novikov integer;
    laundry_number integer;
    today date := current_date;
    year_start date := date_trunc('year', current_date)::date;
begin
    insert into org_info values (DEFAULT, 'УЦ «Вектор»', 'г. Москва, ул. Профсоюзная, д. 84',
        'Общежитие: г. Москва, ул. Профсоюзная, д. 86, корп. 2', '7728123456', '772801001',
        'Головная организация', 'АНО ДПО «Учебный центр «Вектор»', '+7 (495) 123-45-67',
        'Гостиничные услуги')
        returning id into unit;

    insert into users values (DEFAULT, 'Администратор', null, 'Администратор', 1, 1, 1)
        returning id into admin;
    perform store_password(admin, 'demo');
    perform init_permissions_for_user(admin);
    update permissions set rd = true, wr = true where usr = admin;
    insert into user_org_mappings values (unit, admin);
    -- The journal names the administrator as the author of the rows below; the
    -- session ends with the script.
    perform start_session(admin);

    insert into districts (name) values ('Центральный федеральный округ') returning id into centre;
    insert into districts (name) values ('Северо-Западный федеральный округ') returning id into north_west;
    insert into regions (district, name, code) values (centre, 'г. Москва', 77) returning id into region_moscow;
    insert into regions (district, name, code) values (centre, 'Московская область', 50) returning id into region_oblast;
    insert into regions (district, name, code) values (centre, 'Тверская область', 69) returning id into region_tver;
    insert into regions (district, name, code) values (north_west, 'г. Санкт-Петербург', 78) returning id into region_spb;

    insert into positions (name) values ('Инженер') returning id into engineer;
    insert into positions (name) values ('Мастер участка') returning id into master;
    insert into positions (name) values ('Главный специалист') returning id into specialist;
    insert into positions (name) values ('Бухгалтер') returning id into accountant;

    insert into orgs values (DEFAULT, 'ПАО «Энергосеть»', '0100', region_moscow, null,
        'Публичное акционерное общество «Энергосеть»', 'г. Москва, Садовническая наб., д. 36',
        '7705012345', false) returning id into grid;
    insert into orgs values (DEFAULT, 'Филиал «Тверьэнерго»', '0110', region_tver, null,
        'Филиал ПАО «Энергосеть» — «Тверьэнерго»', 'г. Тверь, ул. Бебеля, д. 1', '7705012345', false)
        returning id into grid_tver;
    insert into orgs values (DEFAULT, 'АО «Водоканал»', '0200', region_oblast, null,
        'Акционерное общество «Водоканал»', 'г. Мытищи, ул. Колпакова, д. 2', '5029123456', false)
        returning id into water;
    insert into orgs values (DEFAULT, 'Лаборатория «Водоканал»', '0210', region_oblast, null,
        'Испытательная лаборатория АО «Водоканал»', 'г. Мытищи, ул. Колпакова, д. 2А', '5029123456', false)
        returning id into water_lab;
    insert into orgs values (DEFAULT, 'ООО «СтройМонтаж»', null, region_spb, null,
        'Общество с ограниченной ответственностью «СтройМонтаж»', 'г. Санкт-Петербург, Лиговский пр., д. 50',
        '7842123456', false) returning id into builder;

    select id into refund from pay_type where type = -1 order by id limit 1;
    -- The payment dialog offers only pay types valid on the day, so the plain ones carry a long validity.
    insert into pay_type values (DEFAULT, 'Наличные', 1, null, '2000-01-01', '2099-12-31', null) returning id into cash;
    insert into pay_type values (DEFAULT, 'Банковская карта', 1, null, '2000-01-01', '2099-12-31', null)
        returning id into card;
    insert into pay_type values (DEFAULT, 'Безналичный расчёт', 1, null, '2000-01-01', '2099-12-31', null)
        returning id into transfer;
    insert into pay_type values (DEFAULT, 'Договор № 15/' || extract(year from today), 0, grid, year_start,
        (year_start + interval '1 year - 1 day')::date, 450000) returning id into contract;

    select id into standard_formula from checkout_formulas order by id limit 1;
    insert into checkout_formulas values (DEFAULT, 'Поздний выезд',
        'Расчётный час 12:00. Выезд до 18:00 — почасовая оплата, до 24:00 — половина суток.')
        returning id into late_formula;
    insert into checkout_formulas_periods values
        (DEFAULT, late_formula, '12:00', '12:00', 'checkout'),
        (DEFAULT, late_formula, '12:00', '18:00', 'hourly'),
        (DEFAULT, late_formula, '18:00', '23:59:59', 'half-day');

    insert into rates values (DEFAULT, 'Стандарт', 'Место в двухместном номере', 1800, 100, year_start,
        (year_start + interval '1 year - 1 day')::date, 1, true,
        'Приказ № 12 от 09.01.' || extract(year from today), 'Стоимость включает постельное бельё и уборку', null,
        late_formula) returning id into twin_bed;
    insert into rates values (DEFAULT, 'Полулюкс', 'Одноместный номер', 3200, 180, year_start,
        (year_start + interval '1 year - 1 day')::date, 1, true,
        'Приказ № 12 от 09.01.' || extract(year from today), null, null, late_formula) returning id into single_room;
    insert into rates values (DEFAULT, 'Стандарт', 'Двухместный номер целиком', 3400, 200, year_start,
        (year_start + interval '1 year - 1 day')::date, 2, false,
        'Приказ № 12 от 09.01.' || extract(year from today), null, 'Для семейного проживания', standard_formula)
        returning id into twin_room;

    insert into rooms (num, floor, size, descr, org_id)
    select num, floor, size, descr, unit
    from (values ('101', 1, 2, 'Двухместный'), ('102', 1, 2, 'Двухместный'), ('103', 1, 1, 'Одноместный'),
                 ('201', 2, 2, 'Двухместный'), ('202', 2, 2, 'Двухместный'), ('203', 2, 1, 'Одноместный'),
                 ('301', 3, 2, 'Двухместный'), ('302', 3, 1, 'Одноместный')) as r(num, floor, size, descr);
    insert into rate_room_mappings
    select twin_bed, id from rooms where org_id = unit and size = 2
    union all
    select twin_room, id from rooms where org_id = unit and size = 2
    union all
    select single_room, id from rooms where org_id = unit and size = 1;

    insert into extra_usl values (DEFAULT, 'Прокат утюга', 'сутки', 50, (year_start + interval '1 year - 1 day')::date,
        'Прейскурант на дополнительные услуги', year_start, 2, null, 20) returning id into iron_rental;
    insert into extra_usl values (DEFAULT, 'Стирка белья', 'кг', 120, (year_start + interval '1 year - 1 day')::date,
        'Прейскурант на дополнительные услуги', year_start, 0, null, 20) returning id into laundry;
    insert into extra_usl values (DEFAULT, 'Парковка', 'сутки', 200, (year_start + interval '1 year - 1 day')::date,
        'Прейскурант на дополнительные услуги', year_start, 3, null, null) returning id into parking;
    insert into extra_usl values (DEFAULT, 'Экскурсия «Москва вечерняя»', 'место', 1500,
        (year_start + interval '1 year - 1 day')::date, 'Договор с экскурсионным бюро', year_start, 0, 101, null)
        returning id into evening_tour;
    insert into extra_usl values (DEFAULT, 'Экскурсия в Сергиев Посад', 'место', 2200,
        (year_start + interval '1 year - 1 day')::date, 'Договор с экскурсионным бюро', year_start, 0, 102, null)
        returning id into lavra_tour;

    insert into property values (DEFAULT, 'Утюг Philips', 'ИН-0001', 2990, false) returning id into iron;
    insert into property values (DEFAULT, 'Электрический чайник', 'ИН-0002', 1490, false) returning id into kettle;
    insert into property values (DEFAULT, 'Фен', 'ИН-0003', 1990, false);
    insert into property_usl_mapping values (DEFAULT, iron, iron_rental);

    insert into learning_progs values (DEFAULT, 'Охрана труда для руководителей и специалистов', 40, 5001, true,
        4500, false, 'Договор об оказании платных образовательных услуг') returning id into safety;
    insert into learning_progs values (DEFAULT, 'Электробезопасность (II–V группы)', 72, 5002, true, 7800, false,
        'Договор об оказании платных образовательных услуг') returning id into electrical;
    insert into learning_progs values (DEFAULT, 'Пожарно-технический минимум', 16, 5003, false, 0, false, null)
        returning id into fire;

    insert into streams values (DEFAULT, 'ОТ-' || to_char(today, 'MM') || '/1', today - 5, today + 9, safety, 7001)
        returning id into safety_now;
    insert into streams values (DEFAULT, 'ОТ-' || to_char(today - 45, 'MM') || '/1', today - 45, today - 31, safety,
        7002) returning id into safety_past;
    insert into streams values (DEFAULT, 'ЭБ-' || to_char(today + 20, 'MM') || '/1', today + 20, today + 40, electrical,
        7003) returning id into electrical_next;
    insert into streams values (DEFAULT, 'ПТМ-' || to_char(today, 'MM'), today - 2, today, fire, null);
    insert into groups (num, stream) values ('1', safety_now), ('2', safety_now);

    insert into ph_person values (DEFAULT, 'Смирнов', 'Алексей', 'Викторович', '1984-03-12', true, '170100',
        'г. Тверь, ул. Советская, д. 10, кв. 5', null, admin, get_new_bill_number(), null, '+7 (910) 555-12-34', unit)
        returning id into smirnov;
    insert into ph_person values (DEFAULT, 'Кузнецова', 'Екатерина', 'Сергеевна', '1991-07-25', false, '141000',
        'Московская обл., г. Мытищи, ул. Мира, д. 3, кв. 12', null, admin, get_new_bill_number(), null,
        '+7 (916) 321-45-67', unit) returning id into kuznetsova;
    insert into ph_person values (DEFAULT, 'Попов', 'Дмитрий', 'Андреевич', '1979-11-02', true, '170001',
        'г. Тверь, пр-т Чайковского, д. 28', 'Просил номер на втором этаже', admin, get_new_bill_number(), null,
        '+7 (920) 111-22-33', unit) returning id into popov;
    insert into ph_person values (DEFAULT, 'Васильева', 'Ольга', 'Николаевна', '1988-01-30', false, '141002',
        'Московская обл., г. Мытищи, Новомытищинский пр-т, д. 15', null, admin, 0, null, '+7 (903) 765-43-21', unit)
        returning id into vasilyeva;
    insert into ph_person values (DEFAULT, 'Соколов', 'Игорь', 'Павлович', '1975-05-17', true, '191000',
        'г. Санкт-Петербург, ул. Марата, д. 7', null, null, 0, 880123, null, unit) returning id into sokolov;
    insert into ph_person values (DEFAULT, 'Михайлова', 'Анна', 'Дмитриевна', '1993-09-09', false, '170100',
        'г. Тверь, ул. Трёхсвятская, д. 4', null, admin, get_new_bill_number(), null, '+7 (915) 222-33-44', unit)
        returning id into mikhailova;
    insert into ph_person values (DEFAULT, 'Новиков', 'Сергей', 'Олегович', '1982-12-01', true, '101000',
        'г. Москва, ул. Мясницкая, д. 20, кв. 7', null, admin, get_new_bill_number(), null, '+7 (926) 444-55-66', unit)
        returning id into novikov;

    insert into ph_person_passport
    select id, 'Паспорт гражданина РФ', seria, num, issued, who, '45'
    from (values (smirnov, '2804', '512345', date '2004-04-01', 'ОВД Центрального района г. Твери'),
                 (kuznetsova, '4611', '223344', date '2011-08-10', 'ТП УФМС России по Московской обл. в г. Мытищи'),
                 (popov, '2800', '100200', date '2001-12-15', 'ОВД Заволжского района г. Твери'),
                 (vasilyeva, '4608', '654321', date '2008-02-20', 'ОВД г. Мытищи Московской обл.'),
                 (sokolov, '4020', '778899', date '2020-06-01', 'ГУ МВД России по г. Санкт-Петербургу'),
                 (mikhailova, '2813', '909090', date '2013-10-05', 'ОУФМС России по Тверской обл.'),
                 (novikov, '4503', '121212', date '2003-01-15', 'ОВД «Басманный» г. Москвы'))
         as d(id, seria, num, issued, who);
    insert into ph_person_learn values (smirnov, safety_now), (kuznetsova, safety_now), (popov, safety_past),
        (vasilyeva, safety_now), (sokolov, electrical_next), (mikhailova, safety_now), (novikov, safety_now);
    insert into ph_person_work values (smirnov, grid_tver, engineer), (kuznetsova, water_lab, specialist),
        (popov, grid_tver, master), (vasilyeva, water, accountant), (sokolov, builder, engineer),
        (mikhailova, grid_tver, specialist), (novikov, grid, engineer);

    insert into accommodation values
        (DEFAULT, smirnov, (select id from rooms where num = '101' and org_id = unit),
            today - 5 + time '14:00', today + 9 + time '12:00', twin_bed, admin, DEFAULT),
        (DEFAULT, kuznetsova, (select id from rooms where num = '103' and org_id = unit),
            today - 5 + time '15:30', today + time '11:00', single_room, admin, DEFAULT),
        (DEFAULT, popov, (select id from rooms where num = '201' and org_id = unit),
            today - 45 + time '13:00', today - 31 + time '10:30', twin_bed, admin, DEFAULT),
        (DEFAULT, mikhailova, (select id from rooms where num = '101' and org_id = unit),
            today - 5 + time '16:00', today + 9 + time '15:20', twin_bed, admin, DEFAULT),
        (DEFAULT, novikov, (select id from rooms where num = '202' and org_id = unit),
            today - 5 + time '12:40', today + 9 + time '20:00', twin_bed, admin, DEFAULT);
    update accommodation a set summ = calc_accommodation_summ(a.*);

    insert into payments values
        (DEFAULT, smirnov, 10000, today - 5 + time '14:20', cash, admin, null),
        (DEFAULT, kuznetsova, 12000, today - 5 + time '15:45', card, admin, null),
        (DEFAULT, popov, 25200, today - 45 + time '13:15', card, admin, null),
        (DEFAULT, mikhailova, (select summ from accommodation where whom = mikhailova), today - 5 + time '16:10',
            cash, admin, null),
        (DEFAULT, novikov, (select summ from accommodation where whom = novikov), today - 4 + time '10:00',
            transfer, admin, contract);

    insert into receipts values
        (DEFAULT, smirnov, iron_rental, get_new_receipt_number(), admin, today - 4 + time '19:00',
            today - 2 + time '19:00', 2, today - 4, cash, iron, true, admin, today - 2 + time '19:05'),
        (DEFAULT, kuznetsova, parking, get_new_receipt_number(), admin, today - 5 + time '16:00',
            today + time '11:00', 5, null, null, null, false, null, null);
    -- A line and its return: a copy of it with the return pay type, linked to it.
    laundry_number := get_new_receipt_number();
    insert into receipts values
        (DEFAULT, popov, laundry, laundry_number, admin, today - 40 + time '09:00', today - 40 + time '18:00', 3,
            today - 40, card, null, false, null, null)
        returning id into laundry_line;
    insert into receipts values
        (DEFAULT, popov, laundry, laundry_number, admin, today - 40 + time '09:00', today - 40 + time '18:00', 3,
            today - 40, refund, null, false, null, null)
        returning id into laundry_return;
    insert into receipt_returns values (laundry_line, laundry_return);
    insert into receipts values (DEFAULT, mikhailova, iron_rental, get_new_receipt_number(), admin,
        today - 1 + time '20:00', today + 1 + time '20:00', 2, today - 1, cash, iron);

    insert into paid_education_receipts values
        (DEFAULT, get_new_receipt_number(), safety, today - 5, card, admin, vasilyeva, today - 5, today + 9),
        (DEFAULT, get_new_receipt_number(), safety, today - 5, cash, admin, smirnov, today - 5, today + 9),
        (DEFAULT, null, electrical, null, null, null, sokolov, today + 20, today + 40);

    insert into transport_services_receipts (number, route, date, amount, cost, pay_type, pay_date, cassir, whom)
    values (get_new_receipt_number(), evening_tour, today + 1 + time '19:00', 2, 0, cash, today - 1, admin, mikhailova),
           (get_new_receipt_number(), lavra_tour, today + 3 + time '08:30', 1, 0, card, today - 1, admin, smirnov),
           (null, lavra_tour, today + 3 + time '08:30', 1, 0, null, null, null, novikov);

    perform close_session();
end
$$;
